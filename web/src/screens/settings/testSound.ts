// The volume's test button: the singing bowl at the stored volume, whether
// sound is on or not (the user is checking how loud it would be).

import { isDesktopShell } from '../../ipc/bridge';
import { IpcClient } from '../../ipc/IpcClient';
import { DEFAULT_VOLUME } from './preferenceValues';

export function playTestSound(volume: number | null): void {
  const v = typeof volume === 'number' && Number.isFinite(volume) ? volume : DEFAULT_VOLUME;
  if (v <= 0.01) return;
  // The native side synthesises the reminder sounds; a page in an ordinary
  // browser has nothing to ask.
  if (isDesktopShell()) IpcClient.playSynthAudio('preset', 'bowl', v).catch(() => {});
}
