// The live scheduler snapshot, held apart from the rest of the dashboard
// data. It arrives every second; only the parts of a tab that show it render
// again, the shell and the tabs that do not show it are left alone, and a
// snapshot equal to the held one wakes nobody.

import { useRef, useSyncExternalStore } from 'react';
import type { RuntimeTaskStatus, SchedulerSnapshot } from '../ipc/records';

export interface SchedulerFeed {
  current(): SchedulerSnapshot | null;
  /** Holds `next` and tells the subscribers, unless it equals the held snapshot. */
  push(next: SchedulerSnapshot): void;
  /** Holds `next` and tells the subscribers even when it looks the same (a fresh load). */
  replace(next: SchedulerSnapshot): void;
  subscribe(listener: () => void): () => void;
}

export function createSchedulerFeed(): SchedulerFeed {
  let held: SchedulerSnapshot | null = null;
  const listeners = new Set<() => void>();
  const replace = (next: SchedulerSnapshot) => {
    held = next;
    for (const listener of [...listeners]) listener();
  };
  return {
    current: () => held,
    push: (next) => {
      if (!held || !sameSnapshot(held, next)) replace(next);
    },
    replace,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

/**
 * Whether two snapshots hold the same values. They come from one native
 * writer, so equal values are equal texts; comparing whole texts means a
 * field added later can never be missed (and its change never drawn).
 */
export function sameSnapshot(a: SchedulerSnapshot, b: SchedulerSnapshot): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/**
 * One value read from the feed's snapshot (`fallback` until it holds one).
 * The caller renders again only when that value changes, by `same`
 * (Object.is unless given), so a part showing one countdown follows the
 * ticks and the parts around it do not.
 */
export function useSchedulerValue<T>(
  feed: SchedulerFeed,
  fallback: SchedulerSnapshot,
  select: (snapshot: SchedulerSnapshot) => T,
  same: (a: T, b: T) => boolean = Object.is,
): T {
  const kept = useRef<{ source: SchedulerSnapshot; select: unknown; value: T } | null>(null);
  const read = () => {
    const source = feed.current() ?? fallback;
    const last = kept.current;
    if (last && last.source === source && last.select === select) return last.value;
    const fresh = select(source);
    // An equal value keeps its identity, so that React sees no change.
    const value = last && same(last.value, fresh) ? last.value : fresh;
    kept.current = { source, select, value };
    return value;
  };
  return useSyncExternalStore(feed.subscribe, read);
}

const indexes = new WeakMap<readonly { task_id: string }[], Map<string, { task_id: string }>>();

/**
 * The first status of a task in a list of statuses. Each list is indexed once
 * (lists are replaced, never changed), so a page whose every row looks up its
 * own status, on every tick, stays linear in the number of tasks.
 */
export function findStatus<T extends { task_id: string }>(statuses: readonly T[], taskId: string): T | undefined {
  let index = indexes.get(statuses);
  if (!index) {
    index = new Map();
    for (const s of statuses) if (!index.has(s.task_id)) index.set(s.task_id, s);
    indexes.set(statuses, index);
  }
  return index.get(taskId) as T | undefined;
}

/** A task's status in the snapshot. */
export function statusOf(scheduler: SchedulerSnapshot, taskId: string): RuntimeTaskStatus | undefined {
  return findStatus(scheduler.statuses, taskId);
}

/** A task's status without what changes every second: the time left and its label. */
export type SteadyStatus = Omit<RuntimeTaskStatus, 'seconds_remaining' | 'next_fire_label'>;

/**
 * The statuses as a row lays them out; with sameStatuses, a tick that only
 * counts down leaves the rows alone (their times are live texts).
 */
export function steadyStatuses(scheduler: SchedulerSnapshot): SteadyStatus[] {
  // eslint-disable-next-line @typescript-eslint/no-unused-vars
  return scheduler.statuses.map(({ seconds_remaining, next_fire_label, ...steady }) => steady);
}

export function sameStatuses(a: readonly SteadyStatus[], b: readonly SteadyStatus[]): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}
