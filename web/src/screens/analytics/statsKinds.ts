// The thirteen exercise kinds as the analytics screen counts them, in the
// screen's own order (the hand-log choice and the breakdown's ties): the task
// a kind starts, the length of a hand-logged session the user does not change
// (the length of the kind's first routine), and the day counter it reads.

import { exerciseKindInfo, libraryFor, type ExerciseKind } from '../../exercise';
import type { DailyStats } from '../../ipc/records';

export type StatsKind = ExerciseKind;
export type StatsCounter = `${StatsKind}_count`;

export interface StatsKindInfo {
  readonly kind: StatsKind;
  readonly taskId: string;
  readonly defaultSecs: number;
  readonly counter: StatsCounter;
}

const ORDER: readonly StatsKind[] = [
  'cervical',
  'kegel',
  'calf_raise',
  'eye_rest',
  'wrist',
  'upper_back',
  'standing',
  'breathing',
  'micro_check',
  'chair_squat',
  'hip_flexor',
  'thoracic_rotation',
  'ankle_pump',
];

function firstRoutineSecs(kind: StatsKind): number {
  const routine = libraryFor('en')[kind].modes[0];
  if (!routine) return 0;
  return routine.cycles * routine.phases.reduce((sum, phase) => sum + phase.durationSecs, 0);
}

export const STATS_KINDS: readonly StatsKindInfo[] = Object.freeze(
  ORDER.map((kind) => ({
    kind,
    taskId: exerciseKindInfo(kind)?.taskId ?? `builtin-${kind.replace(/_/g, '-')}`,
    defaultSecs: firstRoutineSecs(kind),
    counter: `${kind}_count` as const,
  })),
);

export function statsKindInfo(kind: string): StatsKindInfo | undefined {
  return STATS_KINDS.find((k) => k.kind === kind);
}

/**
 * A counter of a day's statistics as a number to add up: a missing day, a
 * missing field or anything that is not a finite number (a hand-edited file)
 * counts as 0.
 */
export function countOf(stats: Partial<DailyStats> | null | undefined, field: keyof DailyStats): number {
  const value = stats?.[field];
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

/** Sessions of the thirteen exercise kinds on a day; water and custom reminders are not sets. */
export function sumKindSets(stats: Partial<DailyStats> | null | undefined): number {
  let sum = 0;
  for (const k of STATS_KINDS) sum += countOf(stats, k.counter);
  return sum;
}
