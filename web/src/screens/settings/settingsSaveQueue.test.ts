import { describe, expect, it, vi } from 'vitest';
import type { AppSettings } from '../../ipc/records';
import { makeSettings } from '../../test/testFixtures';
import { SettingsSaveQueue, type SettingsPatch } from './settingsSaveQueue';

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/**
 * A queue over a fake native side whose saves answer only when the test says
 * so; the held settings stay what they were until the test "reloads".
 */
function harness() {
  let held = makeSettings({ privacy_mode: false, show_menubar_timer: false, idle_threshold_secs: 300 });
  const saves: { sent: AppSettings; answer: ReturnType<typeof deferred<AppSettings>> }[] = [];
  const pendingSeen: SettingsPatch[] = [];
  const refresh = vi.fn(() => Promise.resolve());
  const stepFailed = vi.fn();
  const queue = new SettingsSaveQueue({
    held: () => held,
    save: (sent) => {
      const answer = deferred<AppSettings>();
      saves.push({ sent, answer });
      return answer.promise;
    },
    refresh,
    onPendingChange: (p) => pendingSeen.push(p),
    onStepFailed: stepFailed,
  });
  const flush = () => new Promise((r) => setTimeout(r, 0));
  return {
    queue,
    saves,
    refresh,
    stepFailed,
    pendingSeen,
    flush,
    setHeld: (s: AppSettings) => {
      held = s;
    },
  };
}

describe('saving settings one after another', () => {
  it('two quick changes: the second is sent on what the first stored, so neither undoes the other', async () => {
    const h = harness();
    const first = h.queue.enqueue({ privacy_mode: true });
    const second = h.queue.enqueue({ show_menubar_timer: true });
    await h.flush();
    expect(h.saves.map((s) => [s.sent.privacy_mode, s.sent.show_menubar_timer])).toEqual([[true, false]]);
    h.saves[0]!.answer.resolve(h.saves[0]!.sent);
    expect(await first).toBe(true);
    await h.flush();
    expect(h.saves.map((s) => [s.sent.privacy_mode, s.sent.show_menubar_timer])).toEqual([
      [true, false],
      [true, true],
    ]);
    h.saves[1]!.answer.resolve(h.saves[1]!.sent);
    expect(await second).toBe(true);
  });

  it('a change made while a save is on its way is based on that save, not on the stale held settings', async () => {
    const h = harness();
    void h.queue.enqueue({ privacy_mode: true });
    await h.flush();
    void h.queue.enqueue({ show_menubar_timer: true });
    void h.queue.enqueue({ idle_threshold_secs: 600 });
    // The native side normalises what it stores; the next save builds on that.
    h.saves[0]!.answer.resolve({ ...h.saves[0]!.sent, language: 'en' });
    await h.flush();
    // The two changes made meanwhile travel together.
    expect(h.saves).toHaveLength(2);
    expect(h.saves[1]!.sent).toMatchObject({
      privacy_mode: true,
      show_menubar_timer: true,
      idle_threshold_secs: 600,
      language: 'en',
    });
    h.saves[1]!.answer.resolve(h.saves[1]!.sent);
    await h.flush();
    expect(h.refresh).toHaveBeenCalledTimes(2);
  });

  it('a failed save is dropped: the next change is sent without it and the pending view forgets it', async () => {
    const h = harness();
    const failed = h.queue.enqueue({ privacy_mode: true });
    await h.flush();
    const next = h.queue.enqueue({ show_menubar_timer: true });
    h.saves[0]!.answer.reject('disk full');
    expect(await failed).toBe(false);
    await h.flush();
    expect(h.queue.pending()).toEqual({ show_menubar_timer: true });
    expect(h.saves[1]!.sent).toMatchObject({ privacy_mode: false, show_menubar_timer: true });
    h.saves[1]!.answer.resolve(h.saves[1]!.sent);
    expect(await next).toBe(true);
    expect(h.refresh).toHaveBeenCalledTimes(1);
  });

  it('a step before the save that fails (start at login) stores nothing and says why', async () => {
    const h = harness();
    const stored = await h.queue.enqueue({ autostart: true }, () => Promise.reject('permission denied'));
    expect(stored).toBe(false);
    expect(h.saves).toEqual([]);
    expect(h.stepFailed).toHaveBeenCalledWith('permission denied');
    expect(h.queue.pending()).toEqual({});
  });

  it('a change with a step is not merged into the one before, and runs its step only after that save', async () => {
    const h = harness();
    const order: string[] = [];
    void h.queue.enqueue({ privacy_mode: true });
    void h.queue.enqueue({ autostart: true }, async () => {
      order.push('enable');
    });
    await h.flush();
    expect(order).toEqual([]);
    h.saves[0]!.answer.resolve(h.saves[0]!.sent);
    await h.flush();
    expect(order).toEqual(['enable']);
    expect(h.saves[1]!.sent).toMatchObject({ privacy_mode: true, autostart: true });
  });

  it('once idle and read back, the held settings are the base again', async () => {
    const h = harness();
    const one = h.queue.enqueue({ privacy_mode: true });
    await h.flush();
    h.saves[0]!.answer.resolve(h.saves[0]!.sent);
    await one;
    await h.flush();
    expect(h.pendingSeen.at(-1)).toEqual({});
    // Someone else changed the settings meanwhile; the dashboard read them.
    h.setHeld(makeSettings({ privacy_mode: true, daily_water_goal_ml: 3100 }));
    void h.queue.enqueue({ sound_enabled: false });
    await h.flush();
    expect(h.saves[1]!.sent).toMatchObject({ daily_water_goal_ml: 3100, sound_enabled: false });
  });
});
