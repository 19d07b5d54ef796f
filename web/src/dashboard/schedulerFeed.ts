// The live scheduler snapshot, held apart from the rest of the dashboard
// data. It arrives every second; only the parts of a tab that show it render
// again, the shell and the tabs that do not show it are left alone, and a
// snapshot equal to the held one wakes nobody.

import { useSyncExternalStore } from 'react';
import type { SchedulerSnapshot } from '../ipc/records';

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

/** The feed's snapshot, `fallback` until it holds one. */
export function useSchedulerSnapshot(feed: SchedulerFeed, fallback: SchedulerSnapshot): SchedulerSnapshot {
  return useSyncExternalStore(feed.subscribe, feed.current) ?? fallback;
}

/**
 * Whether two snapshots hold the same values. They come from one native
 * writer, so equal values are equal texts; comparing whole texts means a
 * field added later can never be missed (and its change never drawn).
 */
export function sameSnapshot(a: SchedulerSnapshot, b: SchedulerSnapshot): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}
