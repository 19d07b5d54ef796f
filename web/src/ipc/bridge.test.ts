import { afterEach, describe, expect, it, vi } from 'vitest';
import { isDesktopShell, subscribe, type PageBridge } from './bridge';
import { installFakeBridge } from '../test/testBridge';

afterEach(() => {
  delete window.__MORVANITH__;
});

const flush = () => new Promise<void>((r) => setTimeout(r, 0));

describe('bridge', () => {
  it('is browser mode without the bridge and shell mode with it', () => {
    expect(isDesktopShell()).toBe(false);
    installFakeBridge();
    expect(isDesktopShell()).toBe(true);
  });

  it('subscribes to nothing in browser mode', () => {
    const stop = subscribe('scheduler-tick', () => {});
    expect(() => stop()).not.toThrow();
  });

  it('delivers payloads until disposed, then unsubscribes', async () => {
    const fake = installFakeBridge();
    const seen: unknown[] = [];
    const stop = subscribe('scheduler-tick', (p) => seen.push(p));
    await flush();
    fake.emit('scheduler-tick', { n: 1 });
    fake.emit('state-changed', null);
    stop();
    fake.emit('scheduler-tick', { n: 2 });
    expect(seen).toEqual([{ n: 1 }]);
    expect(fake.listenerCount('scheduler-tick')).toBe(0);
  });

  it('unsubscribes when disposed before the host has answered', async () => {
    let resolveListen: ((stop: () => void) => void) | undefined;
    const stopListening = vi.fn();
    let handler: ((e: { event: string; payload: unknown }) => void) | undefined;
    const bridge: PageBridge = {
      ...installFakeBridge().bridge,
      listen: (_event, h) => {
        handler = h as typeof handler;
        return new Promise((resolve) => {
          resolveListen = resolve;
        });
      },
    };
    window.__MORVANITH__ = bridge;
    const seen: unknown[] = [];
    const stop = subscribe('scheduler-tick', (p) => seen.push(p));
    stop();
    resolveListen?.(stopListening);
    await flush();
    expect(stopListening).toHaveBeenCalledTimes(1);
    handler?.({ event: 'scheduler-tick', payload: 1 });
    expect(seen).toEqual([]);
  });
});
