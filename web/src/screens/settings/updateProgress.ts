// The install progress as the update card shows it.

import type { Dictionary } from '../../i18n';
import type { UpdateProgressEvent } from '../../ipc/records';

export function formatMegabytes(bytes: number): string {
  return `${(bytes / 1_048_576).toFixed(2)} MB`;
}

/** The bar's width when the download does not say how far it is. */
export const UNKNOWN_PROGRESS_WIDTH = 35;

export interface ProgressView {
  label: string;
  amount: string;
  /** Bar width in percent. */
  bar: number;
}

export function progressView(progress: UpdateProgressEvent, texts: Dictionary): ProgressView {
  const label = progress.phase === 'installing' ? texts.settings.installingUpdate : texts.settings.downloadingUpdate;
  const total = progress.total_bytes;
  const percent = progress.percent;
  const amount =
    total !== null && total !== undefined && total > 0
      ? `${formatMegabytes(progress.downloaded_bytes)} / ${formatMegabytes(total)} (${percent ?? 0}%)`
      : formatMegabytes(progress.downloaded_bytes);
  const bar = percent === null || percent === undefined ? UNKNOWN_PROGRESS_WIDTH : Math.min(100, Math.max(0, percent));
  return { label, amount, bar };
}
