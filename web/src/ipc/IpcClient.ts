// The page's command client: one method per native command. Each method
// builds the command's argument object (camelCase keys; optional arguments
// the caller leaves out are sent as null) and returns the bridge's promise,
// which rejects with the native side's error text as it stands.

import { invokeCommand, invokeRawCommand } from './invoke';
import type {
  ActivePopupPayload,
  AppSettings,
  BootstrapData,
  DailyStats,
  MediaAsset,
  ModuleKind,
  PopupAction,
  ReminderTask,
  SchedulerSnapshot,
  UpdateCheckInfo,
} from './records';

/** The outcome of a popup, as the HUD and the overlay report it. */
export interface PopupOutcome {
  sessionId?: string | null;
  taskId: string;
  action: PopupAction;
  snoozeMinutes?: number | null;
  waterMlAdded?: number | null;
  progressDelta?: number | null;
  trainedSeconds?: number | null;
  modeName?: string | null;
}

/** A session logged by hand on the analytics screen. */
export interface ManualWorkout {
  kind: ModuleKind;
  title: string;
  modeName?: string | null;
  durationSecs: number;
}

/** A file picked for upload; a `File` or any `Blob`, with or without a name. */
export type UploadFile = Blob & { readonly name?: string };

/** Sound kinds of `playSynthAudio`. */
export type SynthAudioKind = 'preset' | 'cue';

/** The largest file the host imports (its video limit); larger ones are refused on their size. */
const MAX_UPLOAD_BYTES = 52_428_800;

const orNull = <T>(value: T | undefined): T | null => (value === undefined ? null : value);

/** The "x-file-name" header of a raw upload: the name as one URI component. */
export function uploadFileNameHeader(name: string | undefined): string {
  return name ? encodeURIComponent(name) : 'upload';
}

export const IpcClient = {
  getBootstrapData(): Promise<BootstrapData> {
    return invokeCommand('get_bootstrap_data');
  },

  updateSettings(settings: AppSettings): Promise<AppSettings> {
    return invokeCommand('update_settings', { newSettings: settings });
  },

  saveTask(task: ReminderTask): Promise<ReminderTask[]> {
    return invokeCommand('save_task', { task });
  },

  deleteTask(taskId: string): Promise<ReminderTask[]> {
    return invokeCommand('delete_task', { taskId });
  },

  /** Pauses reminders for the given minutes; null ends a pause. */
  setDndMinutes(minutes: number | null): Promise<SchedulerSnapshot> {
    return invokeCommand('set_dnd_minutes', { minutes });
  },

  triggerTaskNow(taskId: string, modeOverride?: string | null): Promise<null> {
    return invokeCommand('trigger_task_now', { taskId, modeOverride: orNull(modeOverride) });
  },

  getActivePopup(): Promise<ActivePopupPayload | null> {
    return invokeCommand('get_active_popup');
  },

  completePopupAction(r: PopupOutcome): Promise<null> {
    return invokeCommand('complete_popup_action', {
      sessionId: orNull(r.sessionId),
      taskId: r.taskId,
      action: r.action,
      snoozeMinutes: orNull(r.snoozeMinutes),
      waterMlAdded: orNull(r.waterMlAdded),
      progressDelta: orNull(r.progressDelta),
      trainedSeconds: orNull(r.trainedSeconds),
      modeName: orNull(r.modeName),
    });
  },

  quickLogWater(ml: number): Promise<DailyStats> {
    return invokeCommand('quick_log_water', { ml });
  },

  quickLogTaskProgress(taskId: string, delta?: number | null): Promise<DailyStats> {
    return invokeCommand('quick_log_task_progress', { taskId, delta: orNull(delta) });
  },

  logManualWorkout(w: ManualWorkout): Promise<DailyStats> {
    return invokeCommand('log_manual_workout', {
      kind: w.kind,
      title: w.title,
      modeName: orNull(w.modeName),
      durationSecs: w.durationSecs,
    });
  },

  importUserMediaPath(path: string): Promise<MediaAsset> {
    return invokeCommand('import_user_media_path', { sourcePath: path });
  },

  /**
   * Uploads the file's bytes as the raw body of "import_user_media_raw". A file
   * above the largest size the host takes is never read: the host is told its
   * size alone and answers with its size message.
   */
  importUserMediaFile(file: UploadFile): Promise<MediaAsset> {
    const headers = { 'x-file-name': uploadFileNameHeader(file.name), 'x-file-size': String(file.size) };
    if (file.size > MAX_UPLOAD_BYTES) {
      return invokeRawCommand<MediaAsset>('import_user_media_raw', new Uint8Array(0), headers);
    }
    // The host's raw channel is proven with typed arrays; hand it the bytes.
    return file
      .arrayBuffer()
      .then((bytes) => invokeRawCommand<MediaAsset>('import_user_media_raw', new Uint8Array(bytes), headers));
  },

  /** The HUD's content size in CSS pixels. */
  setHudSize(width: number, height: number): Promise<null> {
    return invokeCommand('set_hud_size', { width, height });
  },

  playSynthAudio(kind: SynthAudioKind, id: string, volume: number): Promise<null> {
    return invokeCommand('play_synth_audio', { kind, id, volume });
  },

  openDashboardFromHud(kind?: ModuleKind | null): Promise<null> {
    return invokeCommand('open_dashboard_from_hud', { kind: orNull(kind) });
  },

  /** The backup document as JSON text. */
  exportBackupJson(): Promise<string> {
    return invokeCommand('export_backup_json');
  },

  checkAppUpdate(): Promise<UpdateCheckInfo> {
    return invokeCommand('check_app_update');
  },

  installAppUpdate(): Promise<null> {
    return invokeCommand('install_app_update');
  },

  quitAndRestartApp(): Promise<null> {
    return invokeCommand('quit_and_restart_app');
  },
} as const;
