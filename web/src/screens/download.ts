// Files the page hands to the user (the statistics CSV, the backup) leave as
// ordinary browser downloads: a Blob URL behind an <a download> link that is
// clicked. Only the host knows whether the file then reached the disk, so in
// the desktop shell the page waits for the host's word before it reports
// success:
//
//   event "download-finished", sent to the window that started the download,
//   payload { file_name, ok, path, error }:
//     file_name  the name the page suggested (the link's download attribute)
//     ok         true once the file is complete under its final name
//     path       where it was saved (when ok)
//     error      why it was not saved, shown to the user (when not ok)
//
// Without the bridge (the page in an ordinary browser) the browser's own
// download handling is the host, and the click counts as accepted.

import { dictionaryFor, type Locale } from '../i18n';
import { isDesktopShell, subscribe } from '../ipc/bridge';

export const DOWNLOAD_FINISHED_EVENT = 'download-finished';

export interface DownloadFinished {
  file_name: string;
  ok: boolean;
  path?: string | null;
  error?: string | null;
}

/** A save the host reported as failed; `message` is the host's text, possibly empty. */
export class DownloadFailed extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'DownloadFailed';
  }
}

// Long enough for a browser to have read the Blob after the click.
const BROWSER_REVOKE_DELAY_MS = 60_000;

function clickDownloadLink(url: string, fileName: string): void {
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.rel = 'noopener';
  link.style.display = 'none';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
  }
}

// Saves waiting for the host's word, oldest first for each name: two quick
// exports of the same file each get their own answer, in the order the host
// finished them.
type Waiter = (payload: DownloadFinished) => void;
const waiting = new Map<string, Waiter[]>();
let stopListening: (() => void) | null = null;

function settleNext(payload: DownloadFinished | null): void {
  if (!payload || typeof payload.file_name !== 'string') return;
  const queue = waiting.get(payload.file_name);
  const next = queue?.shift();
  if (queue && queue.length === 0) waiting.delete(payload.file_name);
  if (waiting.size === 0 && stopListening) {
    stopListening();
    stopListening = null;
  }
  next?.(payload);
}

/**
 * Offers `blob` as a download named `fileName`. Resolves once the file was
 * accepted (saved, in the desktop shell); rejects with `DownloadFailed` when
 * the host reports that it was not.
 */
export async function offerDownload(blob: Blob, fileName: string): Promise<void> {
  const url = URL.createObjectURL(blob);
  if (!isDesktopShell()) {
    clickDownloadLink(url, fileName);
    setTimeout(() => URL.revokeObjectURL(url), BROWSER_REVOKE_DELAY_MS);
    return;
  }
  try {
    await new Promise<void>((resolve, reject) => {
      const queue = waiting.get(fileName) ?? [];
      queue.push((payload) => {
        if (payload.ok === true) resolve();
        else reject(new DownloadFailed(typeof payload.error === 'string' ? payload.error : ''));
      });
      waiting.set(fileName, queue);
      // The bridge takes the handler at once, so no answer to the click can
      // arrive before it listens.
      stopListening ??= subscribe<DownloadFinished | null>(DOWNLOAD_FINISHED_EVENT, settleNext);
      clickDownloadLink(url, fileName);
    });
  } finally {
    URL.revokeObjectURL(url);
  }
}

/**
 * The text to show for a failed download or export: what failed, in the
 * page's language, around the system's own reason.
 */
export function downloadErrorText(err: unknown, fileName: string, locale: Locale): string {
  const text = err instanceof Error ? err.message : typeof err === 'string' ? err : '';
  if (text.trim() !== '') return dictionaryFor(locale).common.fileNotSaved(fileName, text);
  return locale === 'en' ? `${fileName} could not be saved` : `无法保存 ${fileName}`;
}
