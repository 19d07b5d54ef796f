// The overview's commands. Each change is followed by a reload of the
// dashboard once the native side has answered; a failure shows nothing and
// reloads nothing (the next event or tick brings the view up to date).

import { IpcClient } from '../../ipc/IpcClient';
import type { AppSettings } from '../../ipc/records';
import type { Refresh } from '../tabProps';

export interface OverviewActions {
  startNow: (taskId: string) => void;
  pause: (minutes: number | null) => void;
  setFullscreenDnd: (on: boolean) => void;
  logWater: (ml: number) => void;
  logProgress: (taskId: string, delta: number | null) => void;
}

export function overviewActions(settings: AppSettings, onRefresh: Refresh): OverviewActions {
  const thenRefresh = (command: Promise<unknown>) => {
    command.then(
      () => onRefresh(),
      () => {},
    );
  };
  return {
    // The native side shows the popup and announces the change itself.
    startNow: (taskId) => void IpcClient.triggerTaskNow(taskId).catch(() => {}),
    pause: (minutes) => thenRefresh(IpcClient.setDndMinutes(minutes)),
    setFullscreenDnd: (on) => thenRefresh(IpcClient.updateSettings({ ...settings, smart_fullscreen_dnd: on })),
    logWater: (ml) => thenRefresh(IpcClient.quickLogWater(ml)),
    logProgress: (taskId, delta) => thenRefresh(IpcClient.quickLogTaskProgress(taskId, delta)),
  };
}
