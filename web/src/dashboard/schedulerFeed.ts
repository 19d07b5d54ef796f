// The live scheduler snapshot, held apart from the rest of the dashboard
// data. It arrives every second; only the parts of a tab that show it render
// again, the shell and the tabs that do not show it are left alone, and a
// snapshot equal to the held one wakes nobody.

import { useSyncExternalStore } from 'react';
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

/** The feed's snapshot, `fallback` until it holds one. */
export function useSchedulerSnapshot(feed: SchedulerFeed, fallback: SchedulerSnapshot): SchedulerSnapshot {
  return useSyncExternalStore(feed.subscribe, feed.current) ?? fallback;
}

function sameStatus(a: RuntimeTaskStatus, b: RuntimeTaskStatus): boolean {
  return (
    a.task_id === b.task_id &&
    a.seconds_remaining === b.seconds_remaining &&
    a.next_fire_label === b.next_fire_label &&
    a.snoozed === b.snoozed &&
    a.daily_state === b.daily_state &&
    a.progress_current === b.progress_current &&
    a.progress_target === b.progress_target &&
    a.progress_unit === b.progress_unit
  );
}

export function sameSnapshot(a: SchedulerSnapshot, b: SchedulerSnapshot): boolean {
  return (
    a.nearest_task_title === b.nearest_task_title &&
    a.nearest_seconds === b.nearest_seconds &&
    a.dnd_remaining_secs === b.dnd_remaining_secs &&
    a.system_idle_secs === b.system_idle_secs &&
    a.screen_locked === b.screen_locked &&
    a.fullscreen_busy === b.fullscreen_busy &&
    a.statuses.length === b.statuses.length &&
    a.statuses.every((s, i) => {
      const other = b.statuses[i];
      return other !== undefined && sameStatus(s, other);
    })
  );
}
