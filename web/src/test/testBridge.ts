import type { HostEvent, PageBridge } from '../ipc/bridge';

type Handler = (e: HostEvent<unknown>) => void;

export interface InvokeCall {
  cmd: string;
  args: Record<string, unknown> | undefined;
}

export interface RawInvokeCall {
  cmd: string;
  body: ArrayBuffer | Uint8Array | Blob;
  headers: Record<string, string>;
}

/** Answers a command: a value resolves the call, a thrown value rejects it. */
export type CommandHandler = (cmd: string, args: Record<string, unknown> | undefined) => unknown;

/**
 * An in-memory stand-in for the host's page bridge. `listen` resolves on a
 * later microtask, as the real one does after its round trip to the host.
 * Commands are recorded and answered by `onInvoke` (by default they fail).
 */
export function installFakeBridge() {
  const handlers = new Map<string, Set<Handler>>();
  const calls: InvokeCall[] = [];
  const rawCalls: RawInvokeCall[] = [];
  let answer: CommandHandler = () => {
    throw 'not available in tests';
  };
  let answerRaw: CommandHandler = () => {
    throw 'not available in tests';
  };
  const respond = <T>(handler: CommandHandler, cmd: string, args?: Record<string, unknown>): Promise<T> => {
    try {
      return Promise.resolve(handler(cmd, args) as T);
    } catch (err) {
      return Promise.reject(err);
    }
  };
  const bridge: PageBridge = {
    invoke<T>(cmd: string, args?: Record<string, unknown>) {
      calls.push({ cmd, args });
      return respond<T>(answer, cmd, args);
    },
    invokeRaw<T>(cmd: string, body: ArrayBuffer | Uint8Array | Blob, headers: Record<string, string>) {
      rawCalls.push({ cmd, body, headers });
      return respond<T>(answerRaw, cmd, undefined);
    },
    listen<T>(event: string, handler: (e: HostEvent<T>) => void) {
      const set = handlers.get(event) ?? new Set<Handler>();
      handlers.set(event, set);
      const h = handler as Handler;
      set.add(h);
      return Promise.resolve(() => {
        set.delete(h);
      });
    },
    convertFileSrc: (path, scheme) => `${scheme}://localhost/${encodeURIComponent(path)}`,
    onDragDrop: () => () => {},
  };
  window.__MORVANITH__ = bridge;
  return {
    bridge,
    calls,
    rawCalls,
    /** The recorded calls of one command. */
    callsOf: (cmd: string) => calls.filter((c) => c.cmd === cmd),
    onInvoke(handler: CommandHandler) {
      answer = handler;
    },
    onInvokeRaw(handler: CommandHandler) {
      answerRaw = handler;
    },
    listenerCount: (event: string) => handlers.get(event)?.size ?? 0,
    emit(event: string, payload: unknown) {
      for (const h of [...(handlers.get(event) ?? [])]) h({ event, payload });
    },
    uninstall: uninstallFakeBridge,
  };
}

/** Back to browser mode: the window has no bridge. */
export function uninstallFakeBridge(): void {
  delete window.__MORVANITH__;
}

export type FakeBridge = ReturnType<typeof installFakeBridge>;
