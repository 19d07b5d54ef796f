// Records as the native side sends them, for tests.

import type {
  AppSettings,
  BootstrapData,
  DailyStats,
  ReminderTask,
  SchedulerSnapshot,
  UpdateCheckInfo,
} from '../ipc/records';

export function makeSettings(overrides: Partial<AppSettings> = {}): AppSettings {
  return {
    language: 'zh-CN',
    daily_water_goal_ml: 2000,
    idle_threshold_secs: 300,
    smart_idle_reset: true,
    smart_fullscreen_dnd: true,
    fullscreen_dnd_default_migrated: true,
    hydration_goal_migrated: true,
    privacy_mode: false,
    sound_enabled: true,
    sound_volume: 0.72,
    show_menubar_timer: true,
    autostart: false,
    theme: 'light',
    animation_style: 'svg',
    auto_check_updates: true,
    update_endpoint_override: '',
    ...overrides,
  };
}

export function makeTask(overrides: Partial<ReminderTask> = {}): ReminderTask {
  return {
    id: 'builtin-eye-rest',
    builtin: true,
    kind: 'eye_rest',
    title: '20-20-20 Eye Rest',
    subtitle: 'Look 6m+ away and blink softly for 20s',
    icon: 'eye',
    enabled: true,
    trigger: { type: 'interval', every_minutes: 20, reset_on_idle: true },
    popup_intensity: 'hud',
    sound: 'drop',
    selected_mode_id: null,
    custom_workout: null,
    water_ml_step: null,
    ...overrides,
  };
}

export function makeStats(date = '2026-12-17', overrides: Partial<DailyStats> = {}): DailyStats {
  return {
    date,
    water_ml: 0,
    completed_total: 0,
    eye_rest_count: 0,
    cervical_count: 0,
    wrist_count: 0,
    upper_back_count: 0,
    standing_count: 0,
    kegel_count: 0,
    calf_raise_count: 0,
    breathing_count: 0,
    micro_check_count: 0,
    chair_squat_count: 0,
    hip_flexor_count: 0,
    thoracic_rotation_count: 0,
    ankle_pump_count: 0,
    custom_count: 0,
    active_seconds_trained: 0,
    hourly_counts: [],
    logs: [],
    progress_ledger: {},
    ...overrides,
  };
}

export function makeSnapshot(overrides: Partial<SchedulerSnapshot> = {}): SchedulerSnapshot {
  return {
    statuses: [],
    nearest_task_title: null,
    nearest_seconds: null,
    dnd_remaining_secs: null,
    system_idle_secs: 0,
    screen_locked: false,
    fullscreen_busy: false,
    ...overrides,
  };
}

export function makeUpdateInfo(overrides: Partial<UpdateCheckInfo> = {}): UpdateCheckInfo {
  return {
    current_version: '0.1.18',
    update_available: false,
    latest_version: null,
    release_notes: null,
    published_at: null,
    checked_at: '09:30:00',
    error_hint: null,
    ...overrides,
  };
}

export function makeBootstrap(overrides: Partial<BootstrapData> = {}): BootstrapData {
  return {
    app_version: '0.1.18',
    settings: makeSettings(),
    tasks: [makeTask()],
    today_stats: makeStats(),
    stats_history: {},
    scheduler: makeSnapshot(),
    update_info: null,
    initial_workout_kind: null,
    ...overrides,
  };
}
