import { IpcClient } from '../ipc/IpcClient';
import type { BootstrapData } from '../ipc/records';
import { takeBootstrap } from './bootstrapPrefetch';

/**
 * Waits before each attempt to read the dashboard data. Right after start
 * the native side may still be setting up, so a failed read is retried a
 * few times with growing pauses.
 */
export const BOOTSTRAP_ATTEMPT_WAITS_MS: readonly number[] = [0, 100, 240, 500];

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Reads the dashboard data in up to four attempts; the first one takes the
 * prefetched read when there is one. Resolves to the data, or to null when
 * every attempt failed (logged) or `cancelled` turned true between attempts.
 */
export async function loadBootstrap(cancelled: () => boolean = () => false): Promise<BootstrapData | null> {
  let lastError: unknown;
  for (const [attempt, wait] of BOOTSTRAP_ATTEMPT_WAITS_MS.entries()) {
    if (wait > 0) await sleep(wait);
    if (cancelled()) return null;
    try {
      return await (attempt === 0 ? takeBootstrap() : IpcClient.getBootstrapData());
    } catch (err) {
      lastError = err;
    }
  }
  if (!cancelled()) console.error('Failed to load bootstrap data:', lastError);
  return null;
}
