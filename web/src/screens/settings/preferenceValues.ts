// What the preference controls store for what the user entered.

export const WATER_GOAL_MIN_ML = 800;
export const WATER_GOAL_MAX_ML = 5000;
export const WATER_GOAL_STEP_ML = 100;
/** What a field left without a number stands for. */
export const WATER_GOAL_FALLBACK_ML = 2000;

/**
 * The daily water goal for a typed value: rounded to whole millilitres and
 * kept within the field's own range, so nothing outside what the field offers
 * is ever stored.
 */
export function waterGoalOf(text: string): number {
  const n = text.trim() === '' ? Number.NaN : Number(text);
  if (!Number.isFinite(n)) return WATER_GOAL_FALLBACK_ML;
  return Math.min(WATER_GOAL_MAX_ML, Math.max(WATER_GOAL_MIN_ML, Math.round(n)));
}

export const IDLE_THRESHOLDS = [180, 300, 600] as const;

export const VOLUME_MIN = 0.1;
export const VOLUME_MAX = 1;
export const VOLUME_STEP = 0.05;
/** The volume a sound plays at when the stored one is unusable. */
export const DEFAULT_VOLUME = 0.7;

/** The backup's file name: the date of now in UTC. */
export function backupFileName(now: Date): string {
  return `morvanith-backup-${now.toISOString().slice(0, 10)}.json`;
}
