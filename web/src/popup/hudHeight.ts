// The HUD window's sizes. The native side builds the window with the card
// height before the page has loaded, so both sides must give the same number
// for the same task: a test reads the native rule and compares.
import type { ReminderTask } from '../ipc/records';

/** Width of the HUD window, in CSS pixels. */
export const HUD_WIDTH = 392;

export const HUD_HEIGHTS = {
  /** The plain card. */
  card: 276,
  /** A custom task's card with its own media. */
  mediaCard: 444,
  /** The same when its training is guided with at least one step. */
  guidedMediaCard: 472,
  /** Added for the goal block of a task with a daily goal (not hydration). */
  goalBlock: 34,
  /** The guide view. */
  guide: 520,
  /** A guided run. */
  run: 508,
} as const;

/** The card's height for a task, in CSS pixels. */
export function hudHeightFor(task: ReminderTask): number {
  const training = task.custom_training;
  let height: number = HUD_HEIGHTS.card;
  if (!task.builtin && training && (training.media_assets ?? []).length > 0) {
    height =
      training.mode === 'guided' && training.phases.length > 0 ? HUD_HEIGHTS.guidedMediaCard : HUD_HEIGHTS.mediaCard;
  }
  if (task.daily_goal && task.kind !== 'hydration') height += HUD_HEIGHTS.goalBlock;
  return height;
}
