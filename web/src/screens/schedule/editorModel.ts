// The task editor's rules as pure functions of the working copy: the new-rule
// template, what each trigger and goal choice resets to, the fixed-time and
// weekday lists, the quick-steps field, the custom training's media and
// guided steps, and what a save sends.
import type { Locale } from '../../i18n';
import type {
  CustomTrainingPhase,
  CustomTrainingSpec,
  DailyGoalSpec,
  MediaAsset,
  ReminderTask,
  TriggerConfig,
} from '../../ipc/records';
import { taskClass } from './scheduleModel';

export type TriggerType = TriggerConfig['type'];
export type GoalMode = 'none' | DailyGoalSpec['mode'];

/** Field limits of the editor's number fields (whole numbers throughout). */
export const LIMITS = {
  everyMinutes: { min: 1, max: 480 },
  countdownMinutes: { min: 1, max: 300 },
  cycles: { min: 1, max: 30 },
  stepSecs: { min: 1, max: 600 },
  goalAmount: { min: 1, max: 100000 },
  pacedCount: { min: 1, max: 200 },
} as const;

export const GOAL_UNIT_MAX_LENGTH = 12;

/** What a click on the drop zone offers to pick. */
export const MEDIA_ACCEPT =
  'image/png,image/jpeg,image/webp,image/gif,image/svg+xml,video/mp4,video/webm,video/quicktime,' +
  '.png,.jpg,.jpeg,.webp,.gif,.svg,.apng,.mp4,.webm,.mov';

export const INITIAL_TIME_TO_ADD = '10:30';

export function triggerDefaults(type: TriggerType): TriggerConfig {
  switch (type) {
    case 'interval':
      return { type: 'interval', every_minutes: 45, reset_on_idle: true };
    case 'fixed_time':
      return { type: 'fixed_time', times: ['10:30', '15:30'], weekdays: [1, 2, 3, 4, 5] };
    case 'countdown':
      return { type: 'countdown', duration_minutes: 25 };
  }
}

/** A new custom rule as the editor opens it; the native side gives it its id. */
export function newRuleTemplate(): ReminderTask {
  return {
    id: '',
    title: '',
    subtitle: '',
    builtin: false,
    kind: 'custom',
    icon: 'bell',
    enabled: true,
    trigger: triggerDefaults('interval'),
    popup_intensity: 'hud',
    sound: 'drop',
    selected_mode_id: null,
    custom_workout: null,
    water_ml_step: null,
    custom_training: null,
    daily_goal: null,
  };
}

/**
 * Choosing a trigger type, the active one too, starts that type afresh; a
 * countdown runs once, so it takes no daily goal.
 */
export function withTriggerType(task: ReminderTask, type: TriggerType): ReminderTask {
  const next: ReminderTask = { ...task, trigger: triggerDefaults(type) };
  if (type === 'countdown') next.daily_goal = null;
  return next;
}

/**
 * What a number field's entry stands for: an empty entry (and, with
 * `zeroIsOne`, a 0) counts as 1; anything else is kept as typed, so that the
 * field's own limits can refuse it at submit.
 */
export function entryValue(text: string, zeroIsOne: boolean): number {
  if (text.trim() === '') return 1;
  const n = Number(text);
  if (Number.isNaN(n)) return 1;
  return zeroIsOne && n === 0 ? 1 : n;
}

/** Adds a time unless it is empty or listed; the list stays in clock order. */
export function withTimeAdded(times: readonly string[], time: string): string[] {
  if (time === '' || times.includes(time)) return [...times];
  return [...times, time].sort();
}

/** Adds or removes a day; the last chosen day stays. */
export function withWeekdayToggled(days: readonly number[], day: number): number[] {
  if (days.includes(day)) return days.length === 1 ? [...days] : days.filter((d) => d !== day);
  return [...days, day].sort((a, b) => a - b);
}

const QUICK_STEP_SEPARATORS = /[,，\s/]+/;
const QUICK_STEP_MAX = 100000;

/**
 * The quick steps a text stands for: up to three distinct whole numbers from
 * 1 to 100000 in the order typed; [max(1, fallback)] when there is none.
 */
export function parseQuickSteps(text: string, fallback: number): number[] {
  const steps: number[] = [];
  for (const piece of text.split(QUICK_STEP_SEPARATORS)) {
    if (piece === '') continue;
    const n = Math.trunc(Number(piece));
    if (!Number.isFinite(n) || n < 1 || n > QUICK_STEP_MAX || steps.includes(n)) continue;
    steps.push(n);
    if (steps.length === 3) break;
  }
  return steps.length > 0 ? steps : [Math.max(1, fallback)];
}

export const quickStepsText = (steps: readonly number[]) => steps.join(', ');

/** The quick-steps text an editor opens with. */
export function initialQuickStepsText(task: ReminderTask): string {
  return task.daily_goal?.mode === 'quota' ? quickStepsText(task.daily_goal.quick_steps) : '';
}

const isHydration = (task: ReminderTask) => task.kind === 'hydration';

/** A goal of the chosen mode with this task's starting values; none for "none". */
export function goalDefaults(task: ReminderTask, mode: GoalMode, locale: Locale): DailyGoalSpec | null {
  const zh = locale !== 'en';
  if (mode === 'none') return null;
  if (mode === 'paced') {
    return isHydration(task)
      ? { mode: 'paced', target_count: null, stop_when_met: true, reset_timer_on_log: true, ledger_key: 'hydration' }
      : { mode: 'paced', target_count: 4, stop_when_met: true, reset_timer_on_log: true };
  }
  if (isHydration(task)) {
    return {
      mode: 'quota',
      target: 2000,
      unit: 'ml',
      default_step: task.water_ml_step ?? 200,
      quick_steps: [150, 200, 300],
      stop_when_met: true,
      reset_timer_on_log: true,
      ledger_key: 'hydration',
    };
  }
  if (taskClass(task) === 'builtin') {
    return {
      mode: 'quota',
      target: 4,
      unit: zh ? '组' : 'sets',
      default_step: 1,
      quick_steps: [1, 2],
      stop_when_met: true,
      reset_timer_on_log: true,
    };
  }
  return {
    mode: 'quota',
    target: 30,
    unit: zh ? '个' : 'reps',
    default_step: 10,
    quick_steps: [10, 15, 20],
    stop_when_met: true,
    reset_timer_on_log: true,
  };
}

/** Units under which a hydration goal's step is also the task's sip size. */
const MILLILITRE_UNITS = ['ml', '毫升'];

/** A new default step: the quick steps are read again against it, and a hydration task in millilitres takes it as its sip. */
export function withDefaultStep(task: ReminderTask, step: number, stepsText: string): ReminderTask {
  const goal = task.daily_goal;
  if (goal?.mode !== 'quota') return task;
  const next: ReminderTask = {
    ...task,
    daily_goal: { ...goal, default_step: step, quick_steps: parseQuickSteps(stepsText, step) },
  };
  if (isHydration(task) && MILLILITRE_UNITS.includes(goal.unit.trim().toLowerCase())) next.water_ml_step = step;
  return next;
}

/** A paced goal's count when it is capped: the one it has, else the task's usual count. */
export function cappedCount(task: ReminderTask): number {
  const goal = task.daily_goal;
  const count = goal?.mode === 'paced' ? goal.target_count : null;
  return count ?? (isHydration(task) ? 8 : 4);
}

// ---- custom training ----------------------------------------------------------

/** The training as the editor reads it; a task without one shows media only. */
export function trainingOf(task: ReminderTask): CustomTrainingSpec {
  return task.custom_training ?? { mode: 'display_only', media_assets: [], cycles: 1, phases: [] };
}

function withTraining(task: ReminderTask, change: (t: CustomTrainingSpec) => CustomTrainingSpec): ReminderTask {
  return { ...task, custom_training: change(trainingOf(task)) };
}

/** Adds the imported assets that the list does not hold yet. */
export function withAssetsAdded(task: ReminderTask, assets: readonly MediaAsset[]): ReminderTask {
  return withTraining(task, (t) => {
    const list = [...t.media_assets];
    for (const asset of assets) if (!list.some((a) => a.id === asset.id)) list.push(asset);
    return { ...t, media_assets: list };
  });
}

/** Removes an asset; the steps that showed it fall back to the primary medium. */
export function withAssetRemoved(task: ReminderTask, assetId: string): ReminderTask {
  return withTraining(task, (t) => ({
    ...t,
    media_assets: t.media_assets.filter((a) => a.id !== assetId),
    phases: t.phases.map((p) => (p.media_id === assetId ? { ...p, media_id: null } : p)),
  }));
}

/** Moves the asset at `index` one place earlier (-1) or later (+1); the ends stay. */
export function withAssetMoved(task: ReminderTask, index: number, delta: -1 | 1): ReminderTask {
  return withTraining(task, (t) => {
    const to = index + delta;
    if (index < 0 || index >= t.media_assets.length || to < 0 || to >= t.media_assets.length) return t;
    const list = [...t.media_assets];
    [list[index], list[to]] = [list[to] as MediaAsset, list[index] as MediaAsset];
    return { ...t, media_assets: list };
  });
}

/**
 * Guided steps on or off. Turning them on gives a first step named after the
 * rule when there is none; turning them off keeps the steps for later.
 */
export function withGuided(task: ReminderTask, on: boolean, nowMs: number, firstLabel: string): ReminderTask {
  return withTraining(task, (t) => {
    if (!on) return { ...t, mode: 'display_only' };
    const phases =
      t.phases.length > 0
        ? t.phases
        : [{ id: `phase-${nowMs}`, label: firstLabel, hint: '', duration_secs: 30, cue: 'focus', media_id: null }];
    return { ...t, mode: 'guided', cycles: Math.max(1, t.cycles || 1), phases };
  });
}

/** Appends a 20-second focus step; `label` names it by its new number. */
export function withStepAdded(task: ReminderTask, nowMs: number, label: (n: number) => string): ReminderTask {
  return withTraining(task, (t) => {
    const n = t.phases.length + 1;
    const step: CustomTrainingPhase = {
      id: `phase-${nowMs}-${n}`,
      label: label(n),
      hint: '',
      duration_secs: 20,
      cue: 'focus',
      media_id: null,
    };
    return { ...t, phases: [...t.phases, step] };
  });
}

export function withStepRemoved(task: ReminderTask, stepId: string): ReminderTask {
  return withTraining(task, (t) => ({ ...t, phases: t.phases.filter((p) => p.id !== stepId) }));
}

export function withStepChanged(
  task: ReminderTask,
  stepId: string,
  change: Partial<Omit<CustomTrainingPhase, 'id'>>,
): ReminderTask {
  return withTraining(task, (t) => ({
    ...t,
    phases: t.phases.map((p) => (p.id === stepId ? { ...p, ...change } : p)),
  }));
}

export function withCycles(task: ReminderTask, cycles: number): ReminderTask {
  return withTraining(task, (t) => ({ ...t, cycles }));
}

// ---- saving -----------------------------------------------------------------

/** Why a working copy cannot be sent as it is, if it cannot. */
export function saveRefusal(task: ReminderTask, titleRequired: string): string | null {
  return taskClass(task) === 'custom' && task.title.trim() === '' ? titleRequired : null;
}

/** The task as sent: texts trimmed, an empty note replaced by the default one. */
export function taskToSave(task: ReminderTask, defaultNote: string): ReminderTask {
  const subtitle = task.subtitle.trim();
  return { ...task, title: task.title.trim(), subtitle: subtitle === '' ? defaultNote : subtitle };
}
