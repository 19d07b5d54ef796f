import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BootstrapData } from '../ipc/records';
import { installFakeBridge, type FakeBridge, uninstallFakeBridge } from '../test/testBridge';
import { makeBootstrap } from '../test/testFixtures';
import { bootstrapPrefetch } from './bootstrapPrefetch';
import { BOOTSTRAP_ATTEMPT_WAITS_MS, loadBootstrap } from './loadBootstrap';

let fake: FakeBridge;
let errors: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.useFakeTimers();
  fake = installFakeBridge();
  errors = vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  uninstallFakeBridge();
});

/** Answers get_bootstrap_data with failures first, recording when each call came. */
function answerAfterFailures(failures: number, data: BootstrapData = makeBootstrap()) {
  const start = Date.now();
  const at: number[] = [];
  fake.onInvoke(() => {
    at.push(Date.now() - start);
    if (at.length <= failures) throw `not ready ${at.length}`;
    return data;
  });
  return at;
}

describe('loadBootstrap', () => {
  it('waits 0, 100, 240 and 500 ms before its four attempts', () => {
    expect(BOOTSTRAP_ATTEMPT_WAITS_MS).toEqual([0, 100, 240, 500]);
  });

  it('makes the first attempt at once and retries on the exact schedule', async () => {
    const at = answerAfterFailures(4);
    const result = loadBootstrap();
    expect(at).toEqual([0]);
    await vi.advanceTimersByTimeAsync(99);
    expect(at).toEqual([0]);
    await vi.advanceTimersByTimeAsync(1);
    expect(at).toEqual([0, 100]);
    await vi.advanceTimersByTimeAsync(239);
    expect(at).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(at).toEqual([0, 100, 340]);
    await vi.advanceTimersByTimeAsync(499);
    expect(at).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(1);
    expect(at).toEqual([0, 100, 340, 840]);

    await expect(result).resolves.toBeNull();
    expect(errors).toHaveBeenCalledTimes(1);
    expect(errors).toHaveBeenCalledWith('Failed to load bootstrap data:', 'not ready 4');
    // Four attempts and no more.
    await vi.advanceTimersByTimeAsync(10_000);
    expect(at).toHaveLength(4);
  });

  it.each([0, 1, 2, 3])('stops at the first success after %i failures', async (failures) => {
    const data = makeBootstrap({ app_version: `1.0.${failures}` });
    const at = answerAfterFailures(failures, data);
    const result = loadBootstrap();
    await vi.advanceTimersByTimeAsync(2_000);
    await expect(result).resolves.toBe(data);
    expect(at).toHaveLength(failures + 1);
    expect(errors).not.toHaveBeenCalled();
  });

  it('takes the prefetched read for its first attempt', async () => {
    const data = makeBootstrap();
    let release!: (d: BootstrapData) => void;
    fake.onInvoke(() => new Promise<BootstrapData>((resolve) => (release = resolve)));
    bootstrapPrefetch('#/dashboard');
    const result = loadBootstrap();
    expect(fake.callsOf('get_bootstrap_data')).toHaveLength(1);
    release(data);
    await expect(result).resolves.toBe(data);
    expect(fake.callsOf('get_bootstrap_data')).toHaveLength(1);
  });

  it('gives up quietly once cancelled', async () => {
    const at = answerAfterFailures(4);
    let cancelled = false;
    const result = loadBootstrap(() => cancelled);
    await vi.advanceTimersByTimeAsync(0);
    cancelled = true;
    await vi.advanceTimersByTimeAsync(2_000);
    await expect(result).resolves.toBeNull();
    expect(at).toEqual([0]);
    expect(errors).not.toHaveBeenCalled();
  });
});
