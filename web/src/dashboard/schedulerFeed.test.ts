import { describe, expect, it } from 'vitest';
import type { RuntimeTaskStatus, SchedulerSnapshot } from '../ipc/records';
import { makeSnapshot } from '../test/testFixtures';
import { createSchedulerFeed, findStatus, sameSnapshot } from './schedulerFeed';

const status = (over: Partial<RuntimeTaskStatus> = {}): RuntimeTaskStatus => ({
  task_id: 'a',
  seconds_remaining: 60,
  next_fire_label: '01:00',
  snoozed: false,
  daily_state: 'active',
  progress_current: 1,
  progress_target: 8,
  progress_unit: 'cups',
  ...over,
});
const base = (over: Partial<SchedulerSnapshot> = {}) =>
  makeSnapshot({
    statuses: [status(), status({ task_id: 'b' })],
    nearest_task_title: 'A',
    nearest_seconds: 60,
    ...over,
  });

describe('findStatus', () => {
  const list = [
    { task_id: 'a', n: 1 },
    { task_id: 'b', n: 2 },
    { task_id: 'a', n: 3 },
  ];

  it.each([
    ['a', 1],
    ['b', 2],
    ['missing', undefined],
  ])('finds the first status of %s', (id, n) => {
    expect(findStatus(list, id)?.n).toBe(n);
  });

  it('reads a new list afresh', () => {
    expect(findStatus(list, 'b')?.n).toBe(2);
    expect(findStatus([{ task_id: 'b', n: 9 }], 'b')?.n).toBe(9);
  });
});

describe('sameSnapshot', () => {
  it('holds for an equal copy', () => {
    expect(sameSnapshot(base(), base())).toBe(true);
  });

  // Every value a screen shows must count, or its change would never be drawn.
  it.each<[string, Partial<SchedulerSnapshot>]>([
    ['nearest title', { nearest_task_title: 'B' }],
    ['nearest seconds', { nearest_seconds: 59 }],
    ['pause left', { dnd_remaining_secs: 30 }],
    ['idle seconds', { system_idle_secs: 1 }],
    ['away', { screen_locked: true }],
    ['full screen', { fullscreen_busy: true }],
    ['one status fewer', { statuses: [status()] }],
    ['task order', { statuses: [status({ task_id: 'b' }), status()] }],
    ['seconds left', { statuses: [status({ seconds_remaining: null }), status({ task_id: 'b' })] }],
    ['label', { statuses: [status({ next_fire_label: '00:59' }), status({ task_id: 'b' })] }],
    ['snoozed', { statuses: [status({ snoozed: true }), status({ task_id: 'b' })] }],
    ['daily state', { statuses: [status({ daily_state: 'goal_met_paused' }), status({ task_id: 'b' })] }],
    ['progress', { statuses: [status({ progress_current: 2 }), status({ task_id: 'b' })] }],
    ['target', { statuses: [status({ progress_target: 9 }), status({ task_id: 'b' })] }],
    ['unit', { statuses: [status({ progress_unit: 'ml' }), status({ task_id: 'b' })] }],
  ])('fails when the %s differs', (_, over) => {
    expect(sameSnapshot(base(), base(over))).toBe(false);
    expect(sameSnapshot(base(over), base())).toBe(false);
  });
});

describe('createSchedulerFeed', () => {
  it('tells its subscribers of a new snapshot, not of an equal one; a replace always tells', () => {
    const feed = createSchedulerFeed();
    let told = 0;
    const stop = feed.subscribe(() => (told += 1));
    feed.push(base());
    expect(told).toBe(1);
    feed.push(base());
    expect(told).toBe(1);
    feed.push(base({ system_idle_secs: 5 }));
    expect(told).toBe(2);
    const loaded = base({ system_idle_secs: 5 });
    feed.replace(loaded);
    expect(told).toBe(3);
    expect(feed.current()).toBe(loaded);
    stop();
    feed.push(base({ system_idle_secs: 6 }));
    expect(told).toBe(3);
  });
});
