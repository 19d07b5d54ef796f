// What the dashboard shell hands each tab. The screens themselves come later;
// until then each tab is a placeholder with this same contract.

import type { Locale } from '../i18n';
import type { AppSettings, DailyStats, ModuleKind, ReminderTask, UpdateCheckInfo } from '../ipc/records';
import type { TabId } from '../dashboard/shellNav';

/** Reads the dashboard data again; resolves once the attempt is over. */
export type Refresh = () => Promise<void>;

export interface OverviewTabProps {
  locale: Locale;
  settings: AppSettings;
  tasks: ReminderTask[];
  todayStats: DailyStats;
  onRefresh: Refresh;
  onSwitchTab: (tab: TabId) => void;
  onOpenKind: (kind: ModuleKind) => void;
}

export interface ScheduleTabProps {
  locale: Locale;
  tasks: ReminderTask[];
  /** The cue volume, 0 while sound is off. */
  soundVolume: number;
  focusEditTaskId: string | null;
  focusEditSeq: number;
  onFocusEditHandled: () => void;
  onRefresh: Refresh;
}

export interface StudioTabProps {
  locale: Locale;
  tasks: ReminderTask[];
  settings: AppSettings;
  focusKind: ModuleKind | null;
  focusKindSeq: number;
  onFocusKindHandled: () => void;
  onRefresh: Refresh;
  onOpenInEditor: (taskId: string) => void;
}

export interface AnalyticsTabProps {
  locale: Locale;
  todayStats: DailyStats;
  statsHistory: Record<string, DailyStats>;
  dailyWaterGoalMl: number;
  onRefresh: Refresh;
  onOpenKind: (kind: ModuleKind) => void;
}

export interface SettingsTabProps {
  locale: Locale;
  appVersion: string;
  updateInfo: UpdateCheckInfo | null;
  settings: AppSettings;
  onRefresh: Refresh;
}
