// The update card: check for a newer version, download and install it with
// live progress, restart, and the automatic-check switch.

import { useEffect, useState } from 'react';
import { Download, RefreshCw, RotateCcw, ToggleSwitch } from '../../design';
import { useTexts } from '../../i18n';
import { subscribe } from '../../ipc/bridge';
import { IpcClient } from '../../ipc/IpcClient';
import type { UpdateCheckInfo, UpdateProgressEvent } from '../../ipc/records';
import { progressView } from './updateProgress';

interface UpdateCardProps {
  appVersion: string;
  updateInfo: UpdateCheckInfo | null;
  autoCheck: boolean;
  onAutoCheck: (on: boolean) => void;
}

const errorText = (err: unknown) => (err instanceof Error ? err.message : String(err));

const STARTING: UpdateProgressEvent = { phase: 'downloading', downloaded_bytes: 0, total_bytes: null, percent: 0 };

export function UpdateCard({ appVersion, updateInfo, autoCheck, onAutoCheck }: UpdateCardProps) {
  const texts = useTexts();
  const t = texts.settings;
  const [shownInfo, setShownInfo] = useState<UpdateCheckInfo | null>(updateInfo);
  const [givenInfo, setGivenInfo] = useState(updateInfo);
  const [checking, setChecking] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [progress, setProgress] = useState<UpdateProgressEvent | null>(null);
  const [error, setError] = useState<string | null>(null);

  // A newer check result from the dashboard replaces the one shown.
  if (updateInfo !== givenInfo) {
    setGivenInfo(updateInfo);
    if (updateInfo) setShownInfo(updateInfo);
  }

  useEffect(
    () =>
      subscribe<UpdateProgressEvent | null>('updater-progress', (payload) => {
        if (payload && typeof payload === 'object') setProgress(payload);
      }),
    [],
  );

  const check = async () => {
    setChecking(true);
    setError(null);
    try {
      setShownInfo(await IpcClient.checkAppUpdate());
    } catch (err) {
      setError(errorText(err));
    } finally {
      setChecking(false);
    }
  };

  const install = async () => {
    setInstalling(true);
    setError(null);
    setProgress(STARTING);
    try {
      // On success the program hands over to the new version and ends.
      await IpcClient.installAppUpdate();
    } catch (err) {
      setError(errorText(err));
      setProgress(null);
    } finally {
      setInstalling(false);
    }
  };

  const available = shownInfo?.update_available === true && !!shownInfo.latest_version;
  const view = progress ? progressView(progress, texts) : null;

  return (
    <section className="mv-card flex flex-col gap-4 p-5" data-testid="update-card">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex min-w-0 flex-wrap items-center gap-2">
          <h2 className="text-[14px] font-semibold">{t.updatesTitle}</h2>
          <span className="mv-badge tabular-nums" data-testid="running-version">
            v{appVersion}
          </span>
          {available && (
            <span className="mv-badge mv-badge-accent tabular-nums" data-testid="new-version-badge">
              {t.newVersionBadge(shownInfo.latest_version ?? '')}
            </span>
          )}
        </div>
        <div className="flex shrink-0 items-center gap-2">
          <button
            type="button"
            data-testid="check-update"
            className="mv-btn-primary h-8 px-3 text-[12.5px]"
            disabled={checking || installing}
            aria-busy={checking}
            onClick={() => void check()}
          >
            <RefreshCw size={14} aria-hidden="true" className={checking ? 'animate-spin' : undefined} />
            {checking ? t.checking : t.checkUpdate}
          </button>
          <button
            type="button"
            data-testid="restart-app"
            className="mv-btn-secondary h-8 px-3 text-[12.5px]"
            onClick={() => void IpcClient.quitAndRestartApp().catch((err: unknown) => setError(errorText(err)))}
          >
            <RotateCcw size={14} aria-hidden="true" />
            {t.restartApp}
          </button>
        </div>
      </div>

      {view ? (
        <div className="mv-subtle flex flex-col gap-2.5 px-4 py-3" data-testid="update-progress">
          <div className="flex items-center justify-between gap-3 text-[12.5px]">
            <span className="font-medium">{view.label}</span>
            <span className="tabular-nums text-(--mv-ink-secondary)" data-testid="update-progress-amount">
              {view.amount}
            </span>
          </div>
          <div
            className="h-[5px] overflow-hidden rounded-full bg-(--mv-surface)"
            role="progressbar"
            aria-label={view.label}
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={progress?.percent ?? undefined}
          >
            <div
              className="h-full rounded-full bg-(--mv-accent) transition-[width]"
              data-testid="update-progress-bar"
              style={{ width: `${view.bar}%` }}
            />
          </div>
        </div>
      ) : available ? (
        <div className="mv-subtle flex flex-col gap-3 px-4 py-3" data-testid="update-available">
          <div className="flex items-center justify-between gap-3">
            <span className="text-[13px] font-semibold tabular-nums">v{shownInfo.latest_version}</span>
            <button
              type="button"
              data-testid="install-update"
              className="mv-btn-primary h-8 px-3 text-[12.5px]"
              disabled={installing}
              onClick={() => void install()}
            >
              <Download size={14} aria-hidden="true" />
              {t.installNow}
            </button>
          </div>
          {shownInfo.release_notes && (
            <p
              data-testid="release-notes"
              className="max-h-[128px] overflow-y-auto whitespace-pre-wrap break-words text-[12.5px] leading-relaxed text-(--mv-ink-secondary)"
            >
              {shownInfo.release_notes}
            </p>
          )}
        </div>
      ) : shownInfo ? (
        <div
          className="mv-subtle flex flex-wrap items-center justify-between gap-2 px-4 py-2.5 text-[12.5px]"
          data-testid="update-result"
        >
          {/* Paragraphs, not spans: the engine's accessibility tree drops a span that is a flex item. */}
          <p className="min-w-0 text-(--mv-ink-secondary)">{shownInfo.error_hint ?? t.upToDate(appVersion)}</p>
          <p className="shrink-0 tabular-nums text-(--mv-ink-muted)">{t.checkedAt(shownInfo.checked_at)}</p>
        </div>
      ) : null}

      {error && (
        <div
          role="alert"
          data-testid="update-error"
          className="rounded-[10px] border border-(--mv-danger)/25 bg-(--mv-danger-tint) px-4 py-2.5 text-[12.5px] text-(--mv-danger)"
        >
          {error}
        </div>
      )}

      <div className="flex items-center justify-between gap-4 border-t border-(--mv-border) pt-3.5">
        <span className="text-[12.5px] text-(--mv-ink-secondary)">{t.autoCheckUpdates}</span>
        <span data-testid="auto-check" className="contents">
          <ToggleSwitch checked={autoCheck} ariaLabel={t.autoCheckUpdates} onChange={onAutoCheck} />
        </span>
      </div>
    </section>
  );
}
