import { act } from '@testing-library/react';
import type { ReactNode } from 'react';
import { SchedulerFeedProvider } from '../dashboard/liveScheduler';
import { createSchedulerFeed } from '../dashboard/schedulerFeed';
import type { SchedulerSnapshot } from '../ipc/records';
import { makeSnapshot } from './testFixtures';

/** A live scheduler feed holding `snapshot`, as the dashboard hands it to a tab. */
export function testFeed(snapshot: SchedulerSnapshot = makeSnapshot()) {
  const feed = createSchedulerFeed();
  feed.replace(snapshot);
  const Live = ({ children }: { children: ReactNode }) => (
    <SchedulerFeedProvider feed={feed} fallback={snapshot}>
      {children}
    </SchedulerFeedProvider>
  );
  return { feed, Live, tick: (next: SchedulerSnapshot) => act(() => feed.push(next)) };
}
