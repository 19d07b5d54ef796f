// The settings screen's saving: every change goes through one queue, and the
// controls show the held settings with the changes still on their way.

import { useCallback, useEffect, useMemo, useState } from 'react';
import { IpcClient } from '../../ipc/IpcClient';
import type { AppSettings } from '../../ipc/records';
import { SettingsSaveQueue, type SaveQueueDeps, type SettingsPatch } from './settingsSaveQueue';

export interface SettingsSaver {
  /** The held settings with the changes not yet read back. */
  shown: AppSettings;
  save: (patch: SettingsPatch, before?: () => Promise<unknown>) => Promise<boolean>;
}

export function useSettingsSaver(
  settings: AppSettings,
  onRefresh: () => Promise<void>,
  onStepFailed: (error: unknown) => void,
): SettingsSaver {
  const [pending, setPending] = useState<SettingsPatch>({});
  const depsOf = (): SaveQueueDeps => ({
    held: () => settings,
    save: (next) => IpcClient.updateSettings(next),
    refresh: onRefresh,
    onPendingChange: setPending,
    onStepFailed,
  });
  const [queue] = useState(() => new SettingsSaveQueue(depsOf()));
  // Each step of the queue reads the newest held settings and callbacks.
  useEffect(() => queue.bind(depsOf()));
  const save = useCallback(
    (patch: SettingsPatch, before?: () => Promise<unknown>) => queue.enqueue(patch, before),
    [queue],
  );
  const shown = useMemo(() => ({ ...settings, ...pending }), [settings, pending]);
  return { shown, save };
}
