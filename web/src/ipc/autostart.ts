// Start at login, switched from the settings screen. These are the host's
// own commands (its start-at-login component registers the program with
// "--minimized"), not part of the program's command set, so they live apart
// from IpcClient.

import { invokeCommand } from './invoke';

export function enableAutostart(): Promise<null> {
  return invokeCommand<null>('autostart_enable');
}

export function disableAutostart(): Promise<null> {
  return invokeCommand<null>('autostart_disable');
}

export function isAutostartEnabled(): Promise<boolean> {
  return invokeCommand<boolean>('autostart_is_enabled');
}

/** Enables or disables start at login to match `on`. */
export function setAutostart(on: boolean): Promise<null> {
  return on ? enableAutostart() : disableAutostart();
}
