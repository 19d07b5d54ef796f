import { pageBridge } from './bridge';

/** The error text of every command while the page runs in an ordinary browser. */
export const BROWSER_MODE_ERROR = 'Not running inside the Morvanith desktop shell';

/**
 * Runs one native command through the host's bridge and hands back the
 * bridge's own promise, so callers see the native result or the native error
 * text unchanged. Without the bridge (browser mode) every command fails.
 */
export function invokeCommand<T>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const bridge = pageBridge();
  if (!bridge) return Promise.reject(BROWSER_MODE_ERROR);
  return args === undefined ? bridge.invoke<T>(cmd) : bridge.invoke<T>(cmd, args);
}

/** Runs a command whose argument is a raw byte body plus request headers. */
export function invokeRawCommand<T>(cmd: string, body: Uint8Array, headers: Record<string, string>): Promise<T> {
  const bridge = pageBridge();
  if (!bridge) return Promise.reject(BROWSER_MODE_ERROR);
  return bridge.invokeRaw<T>(cmd, body, headers);
}
