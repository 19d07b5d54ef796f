// Every load replaces the dashboard's data whole, yet most of it comes back
// as it was: a glass of water changes today's statistics and nothing else.
// Handing the tabs the objects they already hold for the parts that did not
// change lets their memoised parts skip the render (a render of a whole tab
// costs more than the load itself in the web process's interpreter).

import type { BootstrapData } from '../ipc/records';

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/** `next`, or `held` where it has the same value. */
function kept<T>(held: T, next: T): T {
  return same(held, next) ? held : next;
}

/** The list `next` with each item equal to the held one at its place kept, and the held list itself when all are. */
function keptList<T>(held: readonly T[], next: T[]): T[] {
  const items = next.map((item, i) => (i < held.length ? kept(held[i] as T, item) : item));
  return items.length === held.length && items.every((item, i) => item === held[i]) ? (held as T[]) : items;
}

/**
 * The loaded data with every part that equals the held data's part replaced
 * by the held object: settings, each task (and the list), today's
 * statistics, the update result. The statistics history is left as loaded:
 * comparing 400 days costs about what the analytics tab saves, and no other
 * tab reads it.
 */
export function keepUnchanged(held: BootstrapData | null, next: BootstrapData): BootstrapData {
  if (!held) return next;
  return {
    ...next,
    settings: kept(held.settings, next.settings),
    tasks: keptList(held.tasks, next.tasks),
    today_stats: kept(held.today_stats, next.today_stats),
    update_info: kept(held.update_info, next.update_info),
  };
}
