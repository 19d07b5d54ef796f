// The dashboard's first read starts as soon as the script runs, before React
// renders anything, so the data is often there by the time the shell mounts.

import { isDesktopShell } from '../ipc/bridge';
import { IpcClient } from '../ipc/IpcClient';
import type { BootstrapData } from '../ipc/records';
import { isDashboardRoute } from '../app/routes';

let pending: Promise<BootstrapData> | null = null;

/**
 * Starts the early read in shell mode on the dashboard route and keeps the
 * promise until it settles. Returns the kept promise, or null when there is
 * nothing to prefetch (browser mode, or a popup view).
 */
export function bootstrapPrefetch(hash: string = window.location.hash): Promise<BootstrapData> | null {
  if (pending) return pending;
  if (!isDesktopShell() || !isDashboardRoute(hash)) return null;
  const request = IpcClient.getBootstrapData();
  pending = request;
  const forget = () => {
    if (pending === request) pending = null;
  };
  request.then(forget, forget);
  return request;
}

/** The early read while it is still pending, otherwise a fresh one. */
export function takeBootstrap(): Promise<BootstrapData> {
  return pending ?? IpcClient.getBootstrapData();
}
