// The live scheduler snapshot for the parts of a tab deep inside it: a tab
// that shows countdowns is rendered once and each value that follows the
// ticks reads the feed where it is shown.

import { createContext, use, useLayoutEffect, useMemo, useRef, type ReactNode } from 'react';
import type { SchedulerSnapshot } from '../ipc/records';
import { useSchedulerValue, type SchedulerFeed } from './schedulerFeed';

interface Live {
  feed: SchedulerFeed;
  fallback: SchedulerSnapshot;
}

const LiveContext = createContext<Live | null>(null);

export function SchedulerFeedProvider({ feed, fallback, children }: Live & { children: ReactNode }) {
  const value = useMemo(() => ({ feed, fallback }), [feed, fallback]);
  return <LiveContext value={value}>{children}</LiveContext>;
}

/** One value of the live snapshot; see useSchedulerValue. */
export function useLiveScheduler<T>(select: (snapshot: SchedulerSnapshot) => T, same?: (a: T, b: T) => boolean): T {
  const live = use(LiveContext);
  if (!live) throw new Error('useLiveScheduler needs a SchedulerFeedProvider');
  return useSchedulerValue(live.feed, live.fallback, select, same);
}

/**
 * A text of the live snapshot. A tick writes the text itself, with no render
 * at all: a countdown changes every second while the dashboard is open, and a
 * render per tick cost more than the painting of the new digits.
 */
export function LiveText({ select }: { select: (snapshot: SchedulerSnapshot) => string }) {
  const live = use(LiveContext);
  if (!live) throw new Error('LiveText needs a SchedulerFeedProvider');
  const { feed, fallback } = live;
  const node = useRef<HTMLSpanElement>(null);
  const current = useRef(select);
  useLayoutEffect(() => {
    current.current = select;
    const write = () => {
      const text = current.current(feed.current() ?? fallback);
      if (node.current && node.current.textContent !== text) node.current.textContent = text;
    };
    write();
    return feed.subscribe(write);
  });
  // React never holds the text, so no render can put back an older one.
  // A timer: its text counts with the clock and is not announced at each
  // change; a plain span that is a flex item never reaches the
  // accessibility tree of WebKitGTK, a span with a role does.
  return <span ref={node} role="timer" />;
}
