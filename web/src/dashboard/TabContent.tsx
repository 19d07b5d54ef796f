import { useLocale } from '../i18n';
import type { BootstrapData } from '../ipc/records';
import { appVersionOf } from './appVersion';
import { SchedulerFeedProvider } from './liveScheduler';
import type { SchedulerFeed } from './schedulerFeed';
import type { Dashboard } from './useDashboard';
import { AnalyticsTab } from '../screens/analytics/AnalyticsTab';
import { OverviewTab } from '../screens/overview/OverviewTab';
import { ScheduleTab } from '../screens/schedule/ScheduleTab';
import { SettingsTab } from '../screens/settings/SettingsTab';
import { StudioTab } from '../screens/studio/StudioTab';
import type { OverviewTabProps, ScheduleTabProps } from '../screens/tabProps';

interface TabContentProps {
  data: BootstrapData;
  dashboard: Dashboard;
}

interface LiveProps {
  feed: SchedulerFeed;
  loaded: BootstrapData['scheduler'];
}

// The two tabs that show the live snapshot read it from the feed where they
// show it, so that a tick renders only the values that changed.
function LiveOverviewTab({ feed, loaded, ...props }: OverviewTabProps & LiveProps) {
  return (
    <SchedulerFeedProvider feed={feed} fallback={loaded}>
      <OverviewTab {...props} />
    </SchedulerFeedProvider>
  );
}

function LiveScheduleTab({ feed, loaded, ...props }: ScheduleTabProps & LiveProps) {
  return (
    <SchedulerFeedProvider feed={feed} fallback={loaded}>
      <ScheduleTab {...props} />
    </SchedulerFeedProvider>
  );
}

/**
 * The active tab with what it needs from the held data. Each tab is handed the
 * locale as well; the parts inside it can read the texts with useTexts().
 */
export function TabContent({ data, dashboard }: TabContentProps) {
  const locale = useLocale();
  const { nav, reload } = dashboard;
  const { settings, tasks } = data;
  const live = { feed: dashboard.scheduler, loaded: data.scheduler };
  switch (nav.tab) {
    case 'today':
      return (
        <LiveOverviewTab
          {...live}
          locale={locale}
          settings={settings}
          tasks={tasks}
          todayStats={data.today_stats}
          onRefresh={reload}
          onSwitchTab={dashboard.selectTab}
          onOpenKind={dashboard.openKind}
        />
      );
    case 'reminders':
      return (
        <LiveScheduleTab
          {...live}
          locale={locale}
          tasks={tasks}
          soundVolume={settings.sound_enabled ? (settings.sound_volume ?? 0) : 0}
          focusEditTaskId={nav.focusEditTaskId}
          focusEditSeq={nav.focusEditSeq}
          onFocusEditHandled={dashboard.focusEditHandled}
          onRefresh={reload}
        />
      );
    case 'workouts':
      return (
        <StudioTab
          locale={locale}
          tasks={tasks}
          settings={settings}
          focusKind={nav.focusKind}
          focusKindSeq={nav.focusKindSeq}
          onFocusKindHandled={dashboard.focusKindHandled}
          onRefresh={reload}
          onOpenInEditor={dashboard.openEditor}
        />
      );
    case 'stats':
      return (
        <AnalyticsTab
          locale={locale}
          todayStats={data.today_stats}
          statsHistory={data.stats_history}
          dailyWaterGoalMl={settings.daily_water_goal_ml}
          onRefresh={reload}
          onOpenKind={dashboard.openKind}
        />
      );
    case 'settings':
      return (
        <SettingsTab
          locale={locale}
          appVersion={appVersionOf(data.app_version)}
          updateInfo={data.update_info}
          settings={settings}
          onRefresh={reload}
        />
      );
  }
}
