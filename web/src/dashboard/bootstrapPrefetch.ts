// The dashboard's first read starts as soon as the script runs, before React
// renders anything, so the data is often there by the time the shell mounts.

import { isDesktopShell } from '../ipc/bridge';
import { IpcClient } from '../ipc/IpcClient';
import type { BootstrapData } from '../ipc/records';
import { isDashboardRoute } from '../app/routes';

let pending: Promise<BootstrapData> | null = null;
let pendingTaken = false;
// The exercise kind a popup asked the dashboard to open is handed out by
// exactly one read. When that read is the early one and it settles before
// the shell takes it, its data waits here for the shell: a fresh read would
// no longer carry the kind.
let settledWithKind: BootstrapData | null = null;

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
  pendingTaken = false;
  const forget = () => {
    if (pending === request) pending = null;
  };
  request.then((data) => {
    if (pending === request && !pendingTaken && data.initial_workout_kind) settledWithKind = data;
    forget();
  }, forget);
  return request;
}

/**
 * The early read while it is still pending, or once when it settled carrying
 * the pending exercise kind before anyone took it; otherwise a fresh read.
 */
export function takeBootstrap(): Promise<BootstrapData> {
  if (pending) {
    pendingTaken = true;
    return pending;
  }
  if (settledWithKind) {
    const data = settledWithKind;
    settledWithKind = null;
    return Promise.resolve(data);
  }
  return IpcClient.getBootstrapData();
}
