import { afterEach, describe, expect, it, vi } from 'vitest';

import { installFakeBridge, uninstallFakeBridge } from '../test/testBridge';
import { DOWNLOAD_FINISHED_EVENT, DownloadFailed, offerDownload } from './download';

describe('offerDownload in the desktop shell', () => {
  afterEach(() => {
    uninstallFakeBridge();
    vi.restoreAllMocks();
  });

  it('gives two quick saves of one name an answer each, in the order the host sent them', async () => {
    const side = installFakeBridge();
    URL.createObjectURL = () => 'blob:page/1';
    URL.revokeObjectURL = () => {};
    const clicks = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    const settled: string[] = [];
    const first = offerDownload(new Blob(['a']), 'stats.csv').then(
      () => settled.push('first saved'),
      (e: unknown) => settled.push(`first failed: ${(e as Error).message}`),
    );
    const second = offerDownload(new Blob(['b']), 'stats.csv').then(
      () => settled.push('second saved'),
      (e: unknown) => settled.push(`second failed: ${(e as Error).message}`),
    );
    const other = offerDownload(new Blob(['c']), 'backup.json');
    await Promise.resolve();
    expect(clicks).toHaveBeenCalledTimes(3);

    side.emit(DOWNLOAD_FINISHED_EVENT, { file_name: 'stats.csv', ok: true, path: '/d/stats.csv' });
    await first;
    expect(settled).toEqual(['first saved']);

    side.emit(DOWNLOAD_FINISHED_EVENT, { file_name: 'stats.csv', ok: false, error: 'disk full' });
    await second;
    expect(settled).toEqual(['first saved', 'second failed: disk full']);

    // An answer nobody waits for changes nothing; the other name still waits.
    side.emit(DOWNLOAD_FINISHED_EVENT, { file_name: 'stats.csv', ok: true });
    expect(side.listenerCount(DOWNLOAD_FINISHED_EVENT)).toBe(1);
    side.emit(DOWNLOAD_FINISHED_EVENT, { file_name: 'backup.json', ok: false });
    await expect(other).rejects.toBeInstanceOf(DownloadFailed);
    await Promise.resolve();
    expect(side.listenerCount(DOWNLOAD_FINISHED_EVENT)).toBe(0);
  });
});
