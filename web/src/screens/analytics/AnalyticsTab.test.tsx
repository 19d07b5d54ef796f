import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Locale } from '../../i18n';
import type { DailyStats } from '../../ipc/records';
import { installFakeBridge, type FakeBridge } from '../../test/testBridge';
import { makeStats } from '../../test/testFixtures';
import { AnalyticsTab, NOTICE_MS } from './AnalyticsTab';

let fake: FakeBridge | null;
let clicked: { href: string; download: string }[];
let blobs: Blob[];

beforeEach(() => {
  fake = installFakeBridge();
  fake.onInvoke((cmd) => {
    if (cmd === 'log_manual_workout' || cmd === 'trigger_task_now') return null;
    throw `unexpected ${cmd}`;
  });
  clicked = [];
  blobs = [];
  Object.defineProperty(URL, 'createObjectURL', {
    configurable: true,
    value: (blob: Blob) => {
      blobs.push(blob);
      return `blob:test/${blobs.length}`;
    },
  });
  Object.defineProperty(URL, 'revokeObjectURL', { configurable: true, value: () => {} });
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    clicked.push({ href: this.href, download: this.download });
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  fake?.uninstall();
});

function renderTab({
  locale = 'en' as Locale,
  today = makeStats('2026-12-17'),
  history = {} as Record<string, DailyStats>,
} = {}) {
  const onRefresh = vi.fn(() => Promise.resolve());
  const onOpenKind = vi.fn();
  render(
    <AnalyticsTab
      locale={locale}
      todayStats={today}
      statsHistory={history}
      dailyWaterGoalMl={2000}
      onRefresh={onRefresh}
      onOpenKind={onOpenKind}
    />,
  );
  return { onRefresh, onOpenKind };
}

const sentWorkouts = () => fake!.callsOf('log_manual_workout').map((c) => c.args);

describe('the hand-log form', () => {
  const open = () => {
    fireEvent.click(screen.getByTestId('log-session'));
    return screen.getByRole('dialog');
  };

  it.each([
    { name: 'the default of the chosen kind', kind: 'kegel', typed: null, sent: 72 },
    { name: 'a length under 5 s as 5 s', kind: 'kegel', typed: '3', sent: 5 },
    { name: 'an emptied field as 30 s', kind: 'wrist', typed: '', sent: 30 },
    { name: 'the upper limit itself', kind: 'cervical', typed: '1800', sent: 1800 },
  ])('sends $name', async ({ kind, typed, sent }) => {
    const { onRefresh } = renderTab();
    const dialog = open();
    fireEvent.change(within(dialog).getByLabelText('Module'), { target: { value: kind } });
    const seconds = within(dialog).getByLabelText('Duration (seconds)');
    if (typed !== null) fireEvent.change(seconds, { target: { value: typed } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(sentWorkouts()).toEqual([{ kind, title: expect.any(String), modeName: 'Manual', durationSecs: sent }]);
    expect(onRefresh).toHaveBeenCalledTimes(1);
  });

  it('choosing a module puts in its default length; leaving the field shows what will be sent', () => {
    renderTab({ locale: 'zh-CN' });
    const dialog = open();
    const seconds = within(dialog).getByLabelText('时长（秒）') as HTMLInputElement;
    expect(seconds.value).toBe('48');
    fireEvent.change(within(dialog).getByLabelText('训练项目'), { target: { value: 'kegel' } });
    expect(seconds.value).toBe('72');
    fireEvent.change(seconds, { target: { value: '3' } });
    expect(seconds.value).toBe('3');
    fireEvent.blur(seconds);
    expect(seconds.value).toBe('5');
  });

  it.each([
    ['en' as const, 'Duration (seconds)', 'Save', 'Duration (seconds): enter a whole number from 5 to 1800'],
    ['zh-CN' as const, '时长（秒）', '保存', '时长（秒）：请输入 5 到 1800 之间的整数'],
  ])(
    '%s: refuses more than 1800 s, says why in the page’s language and sends nothing',
    async (locale, field, saveName, hint) => {
      const fieldHint = vi.spyOn(HTMLInputElement.prototype, 'reportValidity');
      renderTab({ locale });
      const dialog = open();
      fireEvent.change(within(dialog).getByLabelText(field), { target: { value: '1801' } });
      fireEvent.click(within(dialog).getByRole('button', { name: saveName }));
      await act(async () => {});
      expect(sentWorkouts()).toEqual([]);
      expect(screen.getByRole('dialog')).toBeTruthy();
      expect(within(dialog).getByRole('alert').textContent).toBe(hint);
      expect(fieldHint).not.toHaveBeenCalled();
    },
  );

  it('stays open and reloads nothing when the command fails', async () => {
    fake!.onInvoke(() => {
      throw 'disk full';
    });
    const { onRefresh } = renderTab();
    const dialog = open();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(sentWorkouts()).toHaveLength(1));
    await act(async () => {});
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect((within(dialog).getByRole('button', { name: 'Save' }) as HTMLButtonElement).disabled).toBe(false);
    expect(onRefresh).not.toHaveBeenCalled();
  });
});

describe('the CSV export', () => {
  const notice = () => screen.queryByTestId('analytics-notice');

  it('is a browser download of the CSV; the notice waits for the host to report the file saved', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    renderTab({ history: { '2026-12-16': makeStats('2026-12-16', { completed_total: 2 }) } });
    fireEvent.click(screen.getByTestId('export-csv'));
    await waitFor(() => expect(clicked).toHaveLength(1));
    expect(clicked[0]).toEqual({ href: 'blob:test/1', download: 'morvanith-stats-2026-12-17.csv' });
    expect(blobs[0]!.type).toBe('text/csv;charset=utf-8;');
    const bytes = new Uint8Array(await blobs[0]!.arrayBuffer());
    expect([...bytes.slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    const text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
    expect(text.split('\n').map((l) => l.split(',')[0])).toEqual(['\uFEFFDate', '2026-12-16', '2026-12-17']);
    expect(notice()).toBeNull();

    // Another download's outcome is not this one's.
    act(() => fake!.emit('download-finished', { file_name: 'other.csv', ok: false, error: 'nope' }));
    expect(notice()).toBeNull();

    act(() => fake!.emit('download-finished', { file_name: 'morvanith-stats-2026-12-17.csv', ok: true, path: '/x' }));
    await waitFor(() => expect(notice()?.textContent).toBe('CSV exported'));
    act(() => vi.advanceTimersByTime(NOTICE_MS - 100));
    expect(notice()).not.toBeNull();
    act(() => vi.advanceTimersByTime(200));
    expect(notice()).toBeNull();
    expect(fake!.listenerCount('download-finished')).toBe(0);
  });

  it("shows the host's error when the file could not be saved, and no success", async () => {
    renderTab({ locale: 'zh-CN' });
    fireEvent.click(screen.getByTestId('export-csv'));
    await waitFor(() => expect(clicked).toHaveLength(1));
    act(() =>
      fake!.emit('download-finished', {
        file_name: 'morvanith-stats-2026-12-17.csv',
        ok: false,
        error: 'No space left on device',
      }),
    );
    await waitFor(() => expect(notice()?.dataset.kind).toBe('error'));
    expect(notice()!.textContent).toBe('无法保存 morvanith-stats-2026-12-17.csv：No space left on device');
    expect(screen.getByRole('alert')).toBe(notice());
  });

  it('in an ordinary browser counts the click as accepted', async () => {
    fake!.uninstall();
    fake = null;
    renderTab();
    fireEvent.click(screen.getByTestId('export-csv'));
    await waitFor(() => expect(notice()?.textContent).toBe('CSV exported'));
    expect(clicked).toHaveLength(1);
  });
});

describe('the figures on screen', () => {
  it('leave out history keys that are not dates', () => {
    const history = {
      '2026-12-16': makeStats('2026-12-16', { completed_total: 1, water_ml: 600 }),
      garbage: makeStats('garbage', { completed_total: 9, water_ml: 5000 }),
      '2026-12-15T': makeStats('2026-12-15T', { completed_total: 9 }),
    };
    renderTab({ history, today: makeStats('2026-12-17', { completed_total: 1, water_ml: 400 }) });
    fireEvent.click(screen.getByRole('button', { name: 'All' }));
    expect(screen.getByTestId('card-streak-value').textContent).toBe('2');
    expect(screen.getByTestId('card-streak-foot').textContent).toBe('Best 2d · 2d active');
    expect(screen.getByTestId('card-water-value').textContent).toBe('1.0 L');
    expect(screen.getAllByTestId('heat-cell')).toHaveLength(112);
  });

  it('with nothing done, the weakest area is the eyes: its name opens the studio, Start triggers its task', async () => {
    const { onOpenKind } = renderTab();
    const weakest = screen.getByTestId('weakest-axis');
    expect(weakest.textContent).toBe('Eyes & Jaw');
    fireEvent.click(weakest);
    expect(onOpenKind).toHaveBeenCalledWith('eye_rest');
    fireEvent.click(screen.getByRole('button', { name: 'Start · Eyes & Jaw' }));
    await waitFor(() => expect(fake!.callsOf('trigger_task_now')).toHaveLength(1));
    expect(fake!.callsOf('trigger_task_now')[0]!.args).toEqual({ taskId: 'builtin-eye-rest', modeOverride: null });
  });
});
