// The dashboard's first tab: the scheduler at a glance, the next reminder,
// instant relief per body zone, today's water and body coverage, and the
// queue of enabled reminders. The scheduler snapshot changes every second;
// the tab itself renders again only when something it lays out changes (the
// next reminder, a pause, a row's badges): the countdowns and the status line
// follow the ticks on their own.

import { useMemo } from 'react';
import { useLiveScheduler } from '../../dashboard/liveScheduler';
import { sameStatuses, steadyStatuses } from '../../dashboard/schedulerFeed';
import { TextsProvider } from '../../i18n';
import type { OverviewTabProps } from '../tabProps';
import { ActiveQueue } from './ActiveQueue';
import { CoverageCard } from './CoverageCard';
import { NextReminderCard } from './NextReminderCard';
import { overviewActions } from './overviewActions';
import { HYDRATION_TASK_ID, isPaused, nextTask, waterFigures, zoneCoverage } from './overviewModel';
import { ReliefGrid } from './ReliefGrid';
import { StatusHeader } from './StatusHeader';
import { WaterCard } from './WaterCard';

export function OverviewTab({
  locale,
  settings,
  tasks,
  todayStats,
  onRefresh,
  onSwitchTab,
  onOpenKind,
}: OverviewTabProps) {
  const actions = useMemo(() => overviewActions(settings, onRefresh), [settings, onRefresh]);
  const enabled = useMemo(() => tasks.filter((t) => t.enabled), [tasks]);
  const coverage = useMemo(() => zoneCoverage(todayStats), [todayStats]);

  // What follows the ticks but changes seldom; the countdowns themselves are
  // read where they are shown.
  const next = useLiveScheduler((s) => nextTask(tasks, s));
  const dndActive = useLiveScheduler((s) => isPaused(s.dnd_remaining_secs));
  const statuses = useLiveScheduler(steadyStatuses, sameStatuses);
  const hydrationStatus = statuses.find((s) => s.task_id === HYDRATION_TASK_ID);
  const hydrationProgress = hydrationStatus?.progress_current;
  const hydrationMetPaused = hydrationStatus?.daily_state === 'goal_met_paused';

  const hydration = tasks.find((t) => t.id === HYDRATION_TASK_ID);
  const goal = hydration?.daily_goal;
  const water = useMemo(
    () => waterFigures(goal, { progress_current: hydrationProgress }, todayStats, settings.daily_water_goal_ml),
    [goal, hydrationProgress, todayStats, settings.daily_water_goal_ml],
  );

  return (
    <TextsProvider locale={locale}>
      <section className="flex flex-col gap-6" data-testid="overview-tab">
        <StatusHeader />
        <NextReminderCard
          task={next}
          dndActive={dndActive}
          fullscreenDnd={settings.smart_fullscreen_dnd}
          actions={actions}
          onSwitchTab={onSwitchTab}
        />
        <ReliefGrid zones={coverage.zones} onOpenKind={onOpenKind} onStart={actions.startNow} />
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
          <WaterCard
            figures={water}
            waterMl={todayStats.water_ml}
            metAndPaused={hydrationMetPaused}
            actions={actions}
          />
          <CoverageCard coverage={coverage} onOpenKind={onOpenKind} onSwitchTab={onSwitchTab} />
        </div>
        <ActiveQueue tasks={enabled} statuses={statuses} actions={actions} onSwitchTab={onSwitchTab} />
      </section>
    </TextsProvider>
  );
}
