import { afterEach, describe, expect, it } from 'vitest';
import { installFakeBridge, uninstallFakeBridge } from '../test/testBridge';
import { makeBootstrap } from '../test/testFixtures';
import type { BootstrapData } from '../ipc/records';
import { bootstrapPrefetch, takeBootstrap } from './bootstrapPrefetch';

afterEach(() => {
  uninstallFakeBridge();
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const settle = () => new Promise<void>((r) => setTimeout(r, 0));

describe('bootstrap prefetch', () => {
  it('does nothing in browser mode', () => {
    expect(bootstrapPrefetch('#/dashboard')).toBeNull();
  });

  it.each(['#/hud', '#/overlay', '#hud?x'])('does nothing on the popup route %s', (hash) => {
    const fake = installFakeBridge();
    expect(bootstrapPrefetch(hash)).toBeNull();
    expect(fake.calls).toHaveLength(0);
  });

  it('hands the pending read to the first taker, then reads afresh once it succeeded', async () => {
    const fake = installFakeBridge();
    const first = deferred<BootstrapData>();
    const data = makeBootstrap();
    fake.onInvoke(() => first.promise);

    const kept = bootstrapPrefetch('');
    expect(kept).not.toBeNull();
    expect(fake.callsOf('get_bootstrap_data')).toHaveLength(1);
    // While pending, every taker shares it and nothing else is sent.
    const a = takeBootstrap();
    const b = takeBootstrap();
    expect(fake.calls).toHaveLength(1);

    first.resolve(data);
    await expect(a).resolves.toBe(data);
    await expect(b).resolves.toBe(data);
    await settle();

    fake.onInvoke(() => makeBootstrap({ app_version: '9.9.9' }));
    await expect(takeBootstrap()).resolves.toMatchObject({ app_version: '9.9.9' });
    expect(fake.callsOf('get_bootstrap_data')).toHaveLength(2);
  });

  it('forgets a failed read too', async () => {
    const fake = installFakeBridge();
    const first = deferred<BootstrapData>();
    fake.onInvoke(() => first.promise);
    const kept = bootstrapPrefetch('#/dashboard');
    first.reject('not ready');
    await expect(kept).rejects.toBe('not ready');
    await settle();

    fake.onInvoke(() => makeBootstrap());
    await expect(takeBootstrap()).resolves.toMatchObject({ app_version: '0.1.18' });
    expect(fake.callsOf('get_bootstrap_data')).toHaveLength(2);
  });

  // The kind a popup asked for is handed out by one native read only: the
  // shell must get it whether it mounts before or after the early read settles.
  it.each([
    { when: 'before the early read settled', takeEarly: true },
    { when: 'after the early read settled', takeEarly: false },
  ])("hands the early read's exercise kind to the shell exactly once, mounted $when", async ({ takeEarly }) => {
    const fake = installFakeBridge();
    const first = deferred<BootstrapData>();
    fake.onInvoke(() => first.promise);
    const kept = bootstrapPrefetch('');
    const early = takeEarly ? takeBootstrap() : null;
    first.resolve(makeBootstrap({ initial_workout_kind: 'eye_rest' }));
    await kept;
    await settle();

    // The native side has handed the kind out: later reads carry none.
    fake.onInvoke(() => makeBootstrap({ initial_workout_kind: null }));
    const taken = [await (early ?? takeBootstrap()), await takeBootstrap(), await takeBootstrap()];
    expect(taken.map((d) => d.initial_workout_kind)).toEqual(['eye_rest', null, null]);
    expect(fake.callsOf('get_bootstrap_data')).toHaveLength(3);
  });
});
