// The settings tab: preferences saved as they change, the backup export and
// the software update.

import { memo, useCallback, useEffect, useRef, useState } from 'react';
import { dictionaryFor, TextsProvider } from '../../i18n';
import { setAutostart } from '../../ipc/autostart';
import { IpcClient } from '../../ipc/IpcClient';
import { downloadErrorText, offerDownload } from '../download';
import type { SettingsTabProps } from '../tabProps';
import { PreferencesCard } from './PreferencesCard';
import { backupFileName } from './preferenceValues';
import { UpdateCard } from './UpdateCard';
import { useSettingsSaver } from './useSettingsSaver';

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

export const SettingsTab = memo(function SettingsTab({
  locale,
  appVersion,
  updateInfo,
  settings,
  onRefresh,
}: SettingsTabProps) {
  const texts = dictionaryFor(locale);
  // A failed backup export or start-at-login change; shown until the tab is left.
  const [message, setMessage] = useState<string | null>(null);
  const [exporting, setExporting] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // Only the start at login runs a step of its own before the save.
  const onStepFailed = useCallback(
    (err: unknown) => {
      if (mounted.current) setMessage(dictionaryFor(locale).settings.autostartFailed(messageOf(err)));
    },
    [locale],
  );
  const saver = useSettingsSaver(settings, onRefresh, onStepFailed);

  const switchAutostart = (on: boolean) => {
    // A new attempt replaces the error of the last one.
    setMessage(null);
    void saver.save({ autostart: on }, () => setAutostart(on));
  };

  const exportBackup = async () => {
    setMessage(null);
    setExporting(true);
    const fileName = backupFileName(new Date());
    try {
      const text = await IpcClient.exportBackupJson();
      await offerDownload(new Blob([text], { type: 'application/json' }), fileName);
    } catch (err) {
      if (mounted.current) setMessage(downloadErrorText(err, fileName, locale));
    } finally {
      if (mounted.current) setExporting(false);
    }
  };

  return (
    <TextsProvider locale={locale}>
      <section className="flex flex-col gap-6" data-testid="settings-tab">
        <h1 className="text-[22px] font-semibold tracking-tight">{texts.nav.settings}</h1>
        {message && (
          <div
            role="alert"
            data-testid="settings-message"
            className="rounded-[10px] border border-(--mv-danger)/25 bg-(--mv-danger-tint) px-4 py-2.5 text-[12.5px] wrap-anywhere text-(--mv-danger)"
          >
            {message}
          </div>
        )}
        <PreferencesCard
          saver={saver}
          onAutostart={switchAutostart}
          exporting={exporting}
          onExportBackup={() => void exportBackup()}
        />
        <UpdateCard
          appVersion={appVersion}
          updateInfo={updateInfo}
          autoCheck={saver.shown.auto_check_updates !== false}
          onAutoCheck={(on) => void saver.save({ auto_check_updates: on })}
        />
      </section>
    </TextsProvider>
  );
});
