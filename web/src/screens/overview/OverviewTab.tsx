// The dashboard's first tab: the scheduler at a glance, the next reminder,
// instant relief per body zone, today's water and body coverage, and the
// queue of enabled reminders. The shell replaces the scheduler snapshot every
// second; only what shows live values follows it, the rest is kept as it was
// unless its own data changed.

import { useMemo } from 'react';
import { formatCountdown } from '../../exercise';
import { TextsProvider } from '../../i18n';
import type { OverviewTabProps } from '../tabProps';
import { ActiveQueue, type QueueRowStatus } from './ActiveQueue';
import { CoverageCard } from './CoverageCard';
import { NextReminderCard } from './NextReminderCard';
import { overviewActions } from './overviewActions';
import { HYDRATION_TASK_ID, nextTask, statusOf, waterFigures, zoneCoverage } from './overviewModel';
import { ReliefGrid } from './ReliefGrid';
import { StatusHeader } from './StatusHeader';
import { WaterCard } from './WaterCard';

export function OverviewTab({
  locale,
  settings,
  tasks,
  todayStats,
  scheduler,
  onRefresh,
  onSwitchTab,
  onOpenKind,
}: OverviewTabProps) {
  const actions = useMemo(() => overviewActions(settings, onRefresh), [settings, onRefresh]);
  const enabled = useMemo(() => tasks.filter((t) => t.enabled), [tasks]);
  const coverage = useMemo(() => zoneCoverage(todayStats), [todayStats]);

  const next = nextTask(tasks, scheduler);
  const dnd = scheduler.dnd_remaining_secs;
  const dndActive = typeof dnd === 'number' && dnd > 0;

  const hydration = tasks.find((t) => t.id === HYDRATION_TASK_ID);
  const hydrationStatus = statusOf(scheduler, HYDRATION_TASK_ID);
  const hydrationProgress = hydrationStatus?.progress_current;
  const goal = hydration?.daily_goal;
  const water = useMemo(
    () => waterFigures(goal, { progress_current: hydrationProgress }, todayStats, settings.daily_water_goal_ml),
    [goal, hydrationProgress, todayStats, settings.daily_water_goal_ml],
  );

  const rowStatuses = new Map<string, QueueRowStatus>();
  for (const s of scheduler.statuses) {
    rowStatuses.set(s.task_id, {
      nextFireLabel: s.next_fire_label,
      snoozed: s.snoozed,
      dailyState: s.daily_state,
      progressCurrent: s.progress_current,
      progressTarget: s.progress_target,
      progressUnit: s.progress_unit,
    });
  }

  return (
    <TextsProvider locale={locale}>
      <section className="flex flex-col gap-6" data-testid="overview-tab">
        <StatusHeader
          dndRemainingSecs={dnd}
          fullscreenBusy={scheduler.fullscreen_busy}
          idleSecs={scheduler.system_idle_secs}
        />
        <NextReminderCard
          task={next}
          countdown={formatCountdown(scheduler.nearest_seconds)}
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
            metAndPaused={hydrationStatus?.daily_state === 'goal_met_paused'}
            actions={actions}
          />
          <CoverageCard coverage={coverage} onOpenKind={onOpenKind} onSwitchTab={onSwitchTab} />
        </div>
        <ActiveQueue tasks={enabled} statuses={rowStatuses} actions={actions} onSwitchTab={onSwitchTab} />
      </section>
    </TextsProvider>
  );
}
