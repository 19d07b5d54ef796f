// What the schedule tab works out from the task list: which tasks are the
// catalogue's, which came from a habit preset, which care plan is in force,
// which saves a plan or a preset needs, and how busy the day will be.
import { BODY_ZONES, EXERCISE_KINDS, estimateHourlyCadence, type BodyZone, type CarePlan } from '../../exercise';
import type { HabitPreset } from '../../exercise';
import type { SteadyStatus } from '../../dashboard/schedulerFeed';
import type { ReminderTask, TriggerConfig } from '../../ipc/records';

/** Where a task is listed: by body zone, or with the user's own rules. */
export type TaskClass = 'builtin' | 'preset' | 'custom';

export function taskClass(task: Pick<ReminderTask, 'id' | 'builtin'>): TaskClass {
  if (task.builtin) return 'builtin';
  return task.id.startsWith('preset-') ? 'preset' : 'custom';
}

/** Above this many reminders per working hour the schedule is called dense. */
export const DENSE_CADENCE_PER_HOUR = 6.5;

export interface Cadence {
  /** Enabled tasks of every class. */
  enabled: number;
  perHour: number;
  dense: boolean;
}

export function cadenceOf(tasks: readonly ReminderTask[]): Cadence {
  const perHour = estimateHourlyCadence(tasks);
  return {
    enabled: tasks.filter((t) => t.enabled).length,
    perHour,
    dense: perHour > DENSE_CADENCE_PER_HOUR,
  };
}

/**
 * A plan is in force when exactly its tasks are the enabled built-in ones,
 * no more and no fewer.
 */
export function isPlanCurrent(plan: CarePlan, tasks: readonly ReminderTask[]): boolean {
  const enabled = tasks.filter((t) => t.builtin && t.enabled);
  return enabled.length === plan.enabledTaskIds.length && enabled.every((t) => plan.enabledTaskIds.includes(t.id));
}

/**
 * The next save a plan needs against the given list: the first built-in task,
 * in list order and not yet `done`, whose switch differs from the plan, with
 * the switch set. None when nothing is left to change.
 */
export function nextPlanSave(
  plan: CarePlan,
  tasks: readonly ReminderTask[],
  done: ReadonlySet<string> = new Set(),
): ReminderTask | undefined {
  for (const task of tasks) {
    if (!task.builtin || done.has(task.id)) continue;
    const wanted = plan.enabledTaskIds.includes(task.id);
    if (task.enabled !== wanted) return { ...task, enabled: wanted };
  }
  return undefined;
}

/** Whether the preset's task exists and is switched on. */
export function isPresetOn(preset: HabitPreset, tasks: readonly ReminderTask[]): boolean {
  return tasks.some((t) => t.id === preset.presetId && t.enabled);
}

/**
 * The task a click on a preset's button saves: the existing task switched
 * the other way (taking the preset's kind and routine when it names them),
 * or a new task made from the preset, switched on.
 */
export function presetToggleTask(preset: HabitPreset, tasks: readonly ReminderTask[]): ReminderTask {
  const existing = tasks.find((t) => t.id === preset.presetId);
  if (existing) {
    return {
      ...existing,
      enabled: !existing.enabled,
      kind: preset.kind ?? existing.kind,
      selected_mode_id: preset.selectedModeId ?? existing.selected_mode_id,
    };
  }
  return {
    id: preset.presetId,
    builtin: false,
    kind: preset.kind ?? 'custom',
    title: preset.title,
    subtitle: preset.subtitle,
    icon: preset.iconKey,
    enabled: true,
    // The table's trigger is frozen; the task gets a copy of its own.
    trigger: structuredClone(preset.trigger) as TriggerConfig,
    popup_intensity: 'hud',
    sound: preset.sound,
    selected_mode_id: preset.selectedModeId ?? null,
    custom_workout: null,
    water_ml_step: null,
  };
}

export interface ZoneGroup {
  zone: BodyZone;
  /** The zone's built-in tasks that are shown, in library order. */
  shown: ReminderTask[];
  /** All of the zone's built-in tasks, shown or not. */
  total: number;
  enabled: number;
}

/**
 * The zone cards of the built-in list: each zone's tasks in library order,
 * only the enabled ones with the filter on; zones with nothing to show left
 * out.
 */
export function zoneGroups(tasks: readonly ReminderTask[], enabledOnly: boolean): ZoneGroup[] {
  const groups: ZoneGroup[] = [];
  for (const zone of BODY_ZONES) {
    const all = EXERCISE_KINDS.filter((row) => row.zone === zone.id)
      .map((row) => tasks.find((t) => t.builtin && t.id === row.taskId))
      .filter((t): t is ReminderTask => t !== undefined);
    const shown = enabledOnly ? all.filter((t) => t.enabled) : all;
    if (shown.length === 0) continue;
    groups.push({ zone, shown, total: all.length, enabled: all.filter((t) => t.enabled).length });
  }
  return groups;
}

/** The built-in hydration task, when the list has one. */
export function hydrationTask(tasks: readonly ReminderTask[]): ReminderTask | undefined {
  return tasks.find((t) => t.builtin && t.kind === 'hydration');
}

/** A goal's progress as a row badge: "3 / 8 sets", or the unlimited count. */
export function progressBadgeText(status: SteadyStatus, unlimited: (current: number) => string): string | undefined {
  const current = status.progress_current;
  if (current === undefined) return undefined;
  if (status.progress_target === undefined) return unlimited(current);
  return `${current} / ${status.progress_target} ${status.progress_unit ?? ''}`.trim();
}

/** The goal is met for today, whether reminders pause or go on. */
export function goalMet(status: SteadyStatus): boolean {
  return status.daily_state === 'goal_met_paused' || status.daily_state === 'goal_met_continuing';
}

/** The text of a failed command, as the native side gave it. */
export function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}
