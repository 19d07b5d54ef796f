import { describe, expect, it } from 'vitest';
import { DICTIONARY_EN, DICTIONARY_ZH_CN } from '../../i18n';
import { formatMegabytes, progressView } from './updateProgress';

describe('the install progress', () => {
  it.each([
    {
      name: 'a known total',
      event: { phase: 'downloading', downloaded_bytes: 5_242_880, total_bytes: 10_485_760, percent: 50 },
      view: { label: 'Downloading update…', amount: '5.00 MB / 10.00 MB (50%)', bar: 50 },
    },
    {
      name: 'no total',
      event: { phase: 'downloading', downloaded_bytes: 3_145_728, total_bytes: null, percent: null },
      view: { label: 'Downloading update…', amount: '3.00 MB', bar: 35 },
    },
    {
      name: 'a total of zero bytes',
      event: { phase: 'downloading', downloaded_bytes: 1024, total_bytes: 0, percent: null },
      view: { label: 'Downloading update…', amount: '0.00 MB', bar: 35 },
    },
    {
      name: 'the start, before the first chunk',
      event: { phase: 'downloading', downloaded_bytes: 0, total_bytes: null, percent: 0 },
      view: { label: 'Downloading update…', amount: '0.00 MB', bar: 0 },
    },
    {
      name: 'installing',
      event: { phase: 'installing', downloaded_bytes: 10_485_760, total_bytes: 10_485_760, percent: 100 },
      view: { label: 'Installing update…', amount: '10.00 MB / 10.00 MB (100%)', bar: 100 },
    },
  ] as const)('$name', ({ event, view }) => {
    expect(progressView({ ...event }, DICTIONARY_EN)).toEqual(view);
  });

  it('speaks the language of the page', () => {
    const event = { phase: 'installing', downloaded_bytes: 1, total_bytes: 1, percent: 100 } as const;
    expect(progressView({ ...event }, DICTIONARY_ZH_CN).label).toBe('正在安装更新…');
  });

  it.each([
    [0, '0.00 MB'],
    [1_048_576, '1.00 MB'],
    [1_572_864, '1.50 MB'],
    [123_456_789, '117.74 MB'],
  ])('%i bytes are %s', (bytes, text) => {
    expect(formatMegabytes(bytes)).toBe(text);
  });
});
