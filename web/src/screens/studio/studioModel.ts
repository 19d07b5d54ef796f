// The studio's rules as pure functions: which kinds a zone or the discreet
// filter lists, which routine the stage shows and which one is the default,
// how the silent preview walks through the phases, and what a typed
// custom-rhythm value is stored as.
import {
  CUSTOM_RHYTHM_ROUTINE_ID,
  EXERCISE_KINDS,
  exerciseKindInfo,
  type BodyZoneId,
  type ExerciseKind,
  type ExerciseKindInfo,
  type RoutinePhase,
  type WorkoutGuide,
  type WorkoutRoutine,
} from '../../exercise';
import type { CustomWorkoutParams, ReminderTask } from '../../ipc/records';

export const DEFAULT_KIND: ExerciseKind = 'cervical';

export const DISCREET_KINDS: readonly ExerciseKindInfo[] = EXERCISE_KINDS.filter(
  (row) => row.posture === 'seated_discreet',
);

/** A requested kind the studio can show; none for hydration, custom or anything unknown. */
export function exerciseKindOf(kind: string | null | undefined): ExerciseKind | undefined {
  return kind ? exerciseKindInfo(kind)?.kind : undefined;
}

/** The kind chips: the discreet kinds with the filter on, else the selected zone's kinds. */
export function chipKinds(discreet: boolean, zone: BodyZoneId): readonly ExerciseKindInfo[] {
  return discreet ? DISCREET_KINDS : EXERCISE_KINDS.filter((row) => row.zone === zone);
}

/** The routine on the stage: the one picked for preview, else the task's, else the guide's first. */
export function shownRoutine(
  guide: WorkoutGuide | null,
  previewed: string | null,
  task: ReminderTask | undefined,
): WorkoutRoutine | undefined {
  if (!guide) return undefined;
  const byId = (id: string | null | undefined) => (id ? guide.modes.find((m) => m.id === id) : undefined);
  return byId(previewed) ?? byId(task?.selected_mode_id) ?? guide.modes[0];
}

/** The routine the kind's reminder runs: its chosen one, or the first while it has chosen none. */
export function isDefaultRoutine(routine: WorkoutRoutine, index: number, task: ReminderTask | undefined): boolean {
  const chosen = task?.selected_mode_id;
  return routine.id === chosen || (index === 0 && !chosen);
}

// ---- the preview loop -----------------------------------------------------------

/** Seconds assumed for a phase that names none. */
const ASSUMED_PHASE_SECS = 3;
/** A phase previews in 85 % of its real time, within these bounds. */
const PREVIEW_MS_PER_SEC = 850;
const PREVIEW_MIN_MS = 1600;
const PREVIEW_MAX_MS = 3600;
/** The most one frame may advance: a stalled or hidden page resumes where it was. */
export const MAX_FRAME_STEP_MS = 80;

export function previewLengthMs(durationSecs: number | undefined): number {
  return Math.min(PREVIEW_MAX_MS, Math.max(PREVIEW_MIN_MS, PREVIEW_MS_PER_SEC * (durationSecs ?? ASSUMED_PHASE_SECS)));
}

export interface PreviewPosition {
  phase: number;
  /** 0 to 1 within the phase. */
  progress: number;
}

/**
 * One display frame of the preview: the time since the last frame, capped,
 * moves the progress on; a finished phase hands over to the next, and the
 * last to the first again.
 */
export function advancePreview(
  at: PreviewPosition,
  elapsedMs: number,
  phases: readonly Pick<RoutinePhase, 'durationSecs'>[],
): PreviewPosition {
  if (phases.length === 0) return at;
  const phase = at.phase < phases.length ? at.phase : 0;
  const step = Math.min(MAX_FRAME_STEP_MS, Math.max(0, Number.isFinite(elapsedMs) ? elapsedMs : 0));
  const progress = at.progress + step / previewLengthMs(phases[phase]?.durationSecs);
  // Steps summed in floating point fall a hair short of 1 at the exact end.
  if (progress < 1 - 1e-9) return { phase, progress };
  return { phase: (phase + 1) % phases.length, progress: 0 };
}

// ---- the custom rhythm --------------------------------------------------------

export type RhythmField = keyof CustomWorkoutParams;

export const RHYTHM_FIELDS: readonly RhythmField[] = ['contract_secs', 'hold_secs', 'relax_secs', 'cycles'];

export const RHYTHM_MAX = 30;
export const rhythmMin = (field: RhythmField) => (field === 'hold_secs' ? 0 : 1);

const DEFAULT_RHYTHM: CustomWorkoutParams = { contract_secs: 4, hold_secs: 3, relax_secs: 4, cycles: 10 };

export function rhythmOf(task: ReminderTask | undefined): CustomWorkoutParams {
  return task?.custom_workout ?? DEFAULT_RHYTHM;
}

/**
 * What a typed rhythm value is stored as: a whole number within the field's
 * range (1 to 30, the hold 0 to 30); an entry that is not a number counts
 * as 0. The native side refuses anything else, so nothing else is sent.
 */
export function rhythmValue(field: RhythmField, text: string): number {
  const n = text.trim() === '' ? 0 : Number(text);
  const whole = Number.isFinite(n) ? Math.trunc(n) : 0;
  return Math.min(RHYTHM_MAX, Math.max(rhythmMin(field), whole));
}

/** The task with one rhythm field changed; editing the rhythm makes it the default routine. */
export function withRhythmField(task: ReminderTask, field: RhythmField, value: number): ReminderTask {
  return {
    ...task,
    custom_workout: { ...rhythmOf(task), [field]: value },
    selected_mode_id: CUSTOM_RHYTHM_ROUTINE_ID,
  };
}

export function rhythmSummary(r: CustomWorkoutParams): string {
  return `${r.contract_secs}s · ${r.hold_secs}s · ${r.relax_secs}s × ${r.cycles}`;
}
