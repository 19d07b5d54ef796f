import { useLocale } from '../i18n';
import type { BootstrapData } from '../ipc/records';
import { appVersionOf } from './appVersion';
import type { Dashboard } from './useDashboard';
import { AnalyticsTab } from '../screens/analytics/AnalyticsTab';
import { OverviewTab } from '../screens/overview/OverviewTab';
import { ScheduleTab } from '../screens/schedule/ScheduleTab';
import { SettingsTab } from '../screens/settings/SettingsTab';
import { StudioTab } from '../screens/studio/StudioTab';

interface TabContentProps {
  data: BootstrapData;
  dashboard: Dashboard;
}

/**
 * The active tab with what it needs from the held data. Each tab is handed the
 * locale as well; the parts inside it can read the texts with useTexts().
 */
export function TabContent({ data, dashboard }: TabContentProps) {
  const locale = useLocale();
  const { nav, reload } = dashboard;
  const { settings, tasks, scheduler } = data;
  switch (nav.tab) {
    case 'today':
      return (
        <OverviewTab
          locale={locale}
          settings={settings}
          tasks={tasks}
          todayStats={data.today_stats}
          scheduler={scheduler}
          onRefresh={reload}
          onSwitchTab={dashboard.selectTab}
          onOpenKind={dashboard.openKind}
        />
      );
    case 'reminders':
      return (
        <ScheduleTab
          locale={locale}
          tasks={tasks}
          scheduler={scheduler}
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
