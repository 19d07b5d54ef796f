import type { HostEvent, PageBridge } from './bridge';

type Handler = (e: HostEvent<unknown>) => void;

/**
 * An in-memory stand-in for the host's page bridge. `listen` resolves on a
 * later microtask, as the real one does after its round trip to the host.
 */
export function installFakeBridge() {
  const handlers = new Map<string, Set<Handler>>();
  const bridge: PageBridge = {
    invoke: () => Promise.reject('not available in tests'),
    invokeRaw: () => Promise.reject('not available in tests'),
    listen<T>(event: string, handler: (e: HostEvent<T>) => void) {
      const set = handlers.get(event) ?? new Set<Handler>();
      handlers.set(event, set);
      const h = handler as Handler;
      set.add(h);
      return Promise.resolve(() => {
        set.delete(h);
      });
    },
    convertFileSrc: (path, scheme) => `${scheme}://${encodeURIComponent(path)}`,
    onDragDrop: () => () => {},
  };
  window.__MORVANITH__ = bridge;
  return {
    bridge,
    listenerCount: (event: string) => handlers.get(event)?.size ?? 0,
    emit(event: string, payload: unknown) {
      for (const h of [...(handlers.get(event) ?? [])]) h({ event, payload });
    },
    uninstall() {
      delete window.__MORVANITH__;
    },
  };
}
