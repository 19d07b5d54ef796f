// The native side's records as the page receives and sends them: snake_case
// fields exactly as the native writers put them on the wire. The page sends
// whole records back (settings, tasks), so it keeps every field it was given,
// shown or not; spread the record and change only what the user changed.

/** Module kinds, in the native side's fixed order. */
export const MODULE_KINDS = [
  'hydration',
  'eye_rest',
  'cervical',
  'wrist',
  'upper_back',
  'standing',
  'kegel',
  'calf_raise',
  'breathing',
  'micro_check',
  'chair_squat',
  'hip_flexor',
  'thoracic_rotation',
  'ankle_pump',
  'custom',
] as const;

export type ModuleKind = (typeof MODULE_KINDS)[number];

export function isModuleKind(value: unknown): value is ModuleKind {
  return typeof value === 'string' && (MODULE_KINDS as readonly string[]).includes(value);
}

// ---- settings ----------------------------------------------------------------

export interface AppSettings {
  language: string;
  daily_water_goal_ml: number;
  idle_threshold_secs: number;
  smart_idle_reset: boolean;
  smart_fullscreen_dnd: boolean;
  fullscreen_dnd_default_migrated: boolean;
  hydration_goal_migrated: boolean;
  privacy_mode: boolean;
  sound_enabled: boolean;
  /** Null only if the stored value was not finite. */
  sound_volume: number | null;
  show_menubar_timer: boolean;
  autostart: boolean;
  theme: string;
  animation_style: string;
  auto_check_updates: boolean;
  update_endpoint_override: string;
}

// ---- tasks -------------------------------------------------------------------

export type TriggerConfig =
  | { type: 'interval'; every_minutes: number; reset_on_idle: boolean }
  | { type: 'fixed_time'; times: string[]; weekdays: number[] }
  | { type: 'countdown'; duration_minutes: number };

export type DailyGoalSpec =
  | {
      mode: 'quota';
      target: number;
      unit: string;
      default_step: number;
      quick_steps: number[];
      stop_when_met: boolean;
      reset_timer_on_log: boolean;
      ledger_key?: string | null;
    }
  | {
      mode: 'paced';
      target_count?: number | null;
      stop_when_met: boolean;
      reset_timer_on_log: boolean;
      ledger_key?: string | null;
    };

export interface CustomWorkoutParams {
  contract_secs: number;
  hold_secs: number;
  relax_secs: number;
  cycles: number;
}

export type MediaKind = 'vector_svg' | 'image' | 'animated_image' | 'video';
export type MediaSource = 'builtin_svg' | 'bundled_asset' | 'user_upload';
export type TrainingMode = 'display_only' | 'guided';

export interface MediaAsset {
  id: string;
  kind: MediaKind;
  source: MediaSource;
  mime?: string | null;
  local_rel_path?: string | null;
  builtin_ref?: string | null;
  poster_rel_path?: string | null;
  sha256?: string | null;
  size_bytes?: number | null;
  width?: number | null;
  height?: number | null;
  loop_playback: boolean;
  muted: boolean;
}

export interface CustomTrainingPhase {
  id: string;
  label: string;
  hint: string;
  duration_secs: number;
  /** "focus", "contract", "hold" or "relax". */
  cue: string;
  media_id?: string | null;
}

export interface CustomTrainingSpec {
  mode: TrainingMode;
  media_assets: MediaAsset[];
  cycles: number;
  phases: CustomTrainingPhase[];
}

export interface ReminderTask {
  /** "builtin-…" for catalogue tasks, "custom-…" for the user's; "" for a new one. */
  id: string;
  builtin: boolean;
  kind: ModuleKind;
  title: string;
  subtitle: string;
  icon: string;
  enabled: boolean;
  trigger: TriggerConfig;
  /** "hud" or "overlay". */
  popup_intensity: string;
  sound: string;
  selected_mode_id: string | null;
  custom_workout: CustomWorkoutParams | null;
  water_ml_step: number | null;
  custom_training?: CustomTrainingSpec | null;
  daily_goal?: DailyGoalSpec | null;
}

// ---- statistics --------------------------------------------------------------

export interface WorkoutLogItem {
  /** Local "%H:%M". */
  time: string;
  kind: ModuleKind;
  title: string;
  mode_name: string | null;
  duration_secs: number;
  water_ml: number;
}

export interface LedgerEntry {
  value: number;
  checkins: number;
  last_logged_at?: string | null;
}

export interface DailyStats {
  /** Local "%Y-%m-%d". */
  date: string;
  water_ml: number;
  completed_total: number;
  eye_rest_count: number;
  cervical_count: number;
  wrist_count: number;
  upper_back_count: number;
  standing_count: number;
  kegel_count: number;
  calf_raise_count: number;
  breathing_count: number;
  micro_check_count: number;
  chair_squat_count: number;
  hip_flexor_count: number;
  thoracic_rotation_count: number;
  ankle_pump_count: number;
  custom_count: number;
  active_seconds_trained: number;
  /** Activity per local hour, index 0 to 23 (may hold more entries). */
  hourly_counts: number[];
  logs: WorkoutLogItem[];
  progress_ledger: Record<string, LedgerEntry>;
}

// ---- scheduler view ----------------------------------------------------------

export type DailyState = 'active' | 'goal_met_paused' | 'goal_met_continuing';

export interface RuntimeTaskStatus {
  task_id: string;
  seconds_remaining: number | null;
  next_fire_label: string;
  snoozed: boolean;
  daily_state: DailyState;
  progress_current?: number;
  progress_target?: number;
  progress_unit?: string;
}

export interface SchedulerSnapshot {
  statuses: RuntimeTaskStatus[];
  nearest_task_title: string | null;
  nearest_seconds: number | null;
  dnd_remaining_secs: number | null;
  system_idle_secs: number;
  screen_locked: boolean;
  fullscreen_busy: boolean;
}

// ---- popups ------------------------------------------------------------------

export interface ActivePopupPayload {
  session_id: string;
  task: ReminderTask;
  language: string;
  privacy_mode: boolean;
  animation_style: string;
  sound_enabled: boolean;
  sound_volume: number | null;
  today_water_ml: number;
  daily_water_goal_ml: number;
  goal_progress_current?: number;
  goal_progress_target?: number;
  goal_progress_unit?: string;
  /** Local "%H:%M" at which the popup was built. */
  triggered_at: string;
  preview_only: boolean;
}

export type PopupAction = 'complete' | 'snooze' | 'skip';

// ---- updates -----------------------------------------------------------------

export interface UpdateCheckInfo {
  current_version: string;
  update_available: boolean;
  latest_version: string | null;
  release_notes: string | null;
  published_at: string | null;
  /** Local "%H:%M:%S" at which the check started. */
  checked_at: string;
  error_hint: string | null;
}

export interface UpdateProgressEvent {
  phase: 'downloading' | 'installing';
  downloaded_bytes: number;
  total_bytes: number | null;
  percent: number | null;
}

// ---- the dashboard's one read ------------------------------------------------

export interface BootstrapData {
  app_version: string;
  settings: AppSettings;
  tasks: ReminderTask[];
  today_stats: DailyStats;
  /** Local date "%Y-%m-%d" → that day's statistics, keys ascending. */
  stats_history: Record<string, DailyStats>;
  scheduler: SchedulerSnapshot;
  update_info: UpdateCheckInfo | null;
  initial_workout_kind: ModuleKind | null;
}
