// What the HUD's card offers for a popup: the goal block, the water block
// and the action buttons, each with the outcome it sends.
import type { WorkoutRoutine } from '../exercise';
import type { Dictionary } from '../i18n';
import type { PopupOutcome } from '../ipc/IpcClient';
import type { ActivePopupPayload, DailyGoalSpec } from '../ipc/records';

/** What a button sends, less the popup's own ids. */
export type Outcome = Omit<PopupOutcome, 'sessionId' | 'taskId'>;

export interface CardButton {
  /** Stable React key. */
  id: string;
  label: string;
  primary: boolean;
  /** "start" and "form" open views; the others complete the popup. */
  does: 'start' | 'form' | 'send';
  outcome?: Outcome;
  /** Spans the whole row. */
  wide?: boolean;
}

/** Check-in of an exercise with a routine: a routine done outside the HUD counts as 20 s. */
const CHECK_IN_SECONDS = 20;
const DEFAULT_WATER_STEP_ML = 200;
const MAX_GOAL_SEGMENTS = 12;
const MAX_WATER_SEGMENTS = 16;

type Quota = Extract<DailyGoalSpec, { mode: 'quota' }>;
type Paced = Extract<DailyGoalSpec, { mode: 'paced' }>;

const quotaOf = (goal: DailyGoalSpec | null | undefined): Quota | undefined =>
  goal?.mode === 'quota' ? goal : undefined;
const pacedOf = (goal: DailyGoalSpec | null | undefined): Paced | undefined =>
  goal?.mode === 'paced' ? goal : undefined;

export function percentOf(current: number, target: number): number {
  return Math.min(100, Math.round((current / Math.max(1, target)) * 100));
}

export type GoalBlock =
  | { mode: 'quota'; current: number; target: number; unit: string; percent: number }
  | { mode: 'paced'; text: string; segments: number | null; filled: number; percent: number }
  | { mode: 'unlimited'; text: string };

/** The goal block: for a task with a daily goal, except a hydration quota (the water block shows that). */
export function goalBlock(popup: ActivePopupPayload, texts: Dictionary): GoalBlock | null {
  const goal = popup.task.daily_goal;
  const hydration = popup.task.kind === 'hydration';
  if (!goal || (hydration && goal.mode !== 'paced')) return null;
  const current = popup.goal_progress_current ?? 0;
  if (goal.mode === 'quota') {
    const target = popup.goal_progress_target ?? goal.target;
    const unit = popup.goal_progress_unit ?? goal.unit;
    return { mode: 'quota', current, target, unit, percent: percentOf(current, target) };
  }
  const count = goal.target_count;
  if (count == null) return { mode: 'unlimited', text: texts.hud.pacedUnlimitedProgress(current) };
  const most = hydration ? MAX_WATER_SEGMENTS : MAX_GOAL_SEGMENTS;
  return {
    mode: 'paced',
    text: texts.hud.pacedProgress(current, count),
    segments: count <= most ? count : null,
    filled: Math.min(current, count),
    percent: percentOf(current, count),
  };
}

export interface WaterBlock {
  current: number;
  target: number;
  /** The unit as shown ("ml" for millilitres). */
  unit: string;
  percent: number;
  buttons: CardButton[];
}

const MILLILITRES = ['ml', '毫升'];

/** The water block of a hydration task without a paced goal. */
export function waterBlock(popup: ActivePopupPayload, texts: Dictionary): WaterBlock | null {
  const task = popup.task;
  if (task.kind !== 'hydration' || pacedOf(task.daily_goal)) return null;
  const quota = quotaOf(task.daily_goal);
  const unit = quota?.unit.trim() || 'ml';
  const isMl = MILLILITRES.includes(unit.toLowerCase());
  const current = popup.goal_progress_current ?? popup.today_water_ml;
  const target = quota?.target ?? popup.daily_water_goal_ml;
  const waterStep = task.water_ml_step ?? DEFAULT_WATER_STEP_ML;
  const step = quota?.default_step ?? waterStep;
  const quick = (quota?.quick_steps ?? []).slice(0, 3);
  // A unit other than millilitres (cups, glasses) still logs the task's
  // millilitres as water; the chosen value goes to the goal.
  const send = (value: number): Outcome => ({
    action: 'complete',
    waterMlAdded: isMl ? value : waterStep,
    progressDelta: value,
  });
  const buttons: CardButton[] =
    quick.length > 1
      ? quick.map((value, i) => ({
          id: `water-${i}`,
          label: isMl ? `+${value}ml` : texts.hud.quotaAddBtn(value, unit),
          primary: value === step,
          does: 'send' as const,
          outcome: send(value),
        }))
      : [
          {
            id: 'water-step',
            label: isMl ? texts.hud.logCup(step) : texts.hud.quotaAddBtn(step, unit),
            primary: true,
            does: 'send',
            outcome: send(step),
          },
        ];
  buttons.push({
    id: 'snooze',
    label: texts.hud.snooze10m,
    primary: false,
    does: 'send',
    outcome: { action: 'snooze', snoozeMinutes: 10 },
  });
  return { current, target, unit: isMl ? 'ml' : unit, percent: percentOf(current, target), buttons };
}

/** The card's buttons other than the water block's. */
export function cardButtons(
  popup: ActivePopupPayload,
  routine: WorkoutRoutine | null,
  texts: Dictionary,
): CardButton[] {
  const task = popup.task;
  if (task.kind === 'hydration') {
    if (!pacedOf(task.daily_goal)) return [];
    return [
      {
        id: 'drank',
        label: texts.hud.drankOnceBtn,
        primary: true,
        does: 'send',
        outcome: {
          action: 'complete',
          waterMlAdded: task.water_ml_step ?? DEFAULT_WATER_STEP_ML,
          progressDelta: 1,
        },
      },
      {
        id: 'snooze',
        label: texts.hud.snooze10m,
        primary: false,
        does: 'send',
        outcome: { action: 'snooze', snoozeMinutes: 10 },
      },
    ];
  }
  const snooze: CardButton = {
    id: 'snooze',
    label: texts.hud.snooze5m,
    primary: false,
    does: 'send',
    outcome: { action: 'snooze', snoozeMinutes: 5 },
  };
  const form: CardButton = { id: 'form', label: texts.hud.guideBtn, primary: false, does: 'form' };
  if (routine) {
    return [
      { id: 'start', label: texts.hud.startGuided, primary: true, does: 'start', wide: true },
      {
        id: 'check-in',
        label: texts.hud.checkIn,
        primary: false,
        does: 'send',
        outcome: { action: 'complete', trainedSeconds: CHECK_IN_SECONDS, modeName: routine.name },
      },
      snooze,
      form,
    ];
  }
  const quota = quotaOf(task.daily_goal);
  const unit = popup.goal_progress_unit ?? quota?.unit ?? '';
  const complete: CardButton[] =
    quota && quota.quick_steps.length > 1
      ? quota.quick_steps.slice(0, 3).map((value, i) => ({
          id: `quota-${i}`,
          label: texts.hud.quotaAddBtn(value, unit),
          primary: i === 0,
          does: 'send' as const,
          outcome: { action: 'complete' as const, progressDelta: value },
        }))
      : [
          {
            id: 'done',
            label: quota ? texts.hud.quotaAddBtn(quota.default_step, unit) : texts.common.done,
            primary: true,
            does: 'send',
            outcome: { action: 'complete' },
          },
        ];
  return [...complete, snooze, form];
}
