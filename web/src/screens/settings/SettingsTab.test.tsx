import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Locale } from '../../i18n';
import type { AppSettings, UpdateCheckInfo } from '../../ipc/records';
import { installFakeBridge, type FakeBridge } from '../../test/testBridge';
import { makeSettings, makeUpdateInfo } from '../../test/testFixtures';
import { SettingsTab } from './SettingsTab';

let fake: FakeBridge;
/** What the native side stores; the dashboard "reloads" it on refresh. */
let stored: AppSettings;
let answers: Record<string, (args: Record<string, unknown> | undefined) => unknown>;

beforeEach(() => {
  fake = installFakeBridge();
  stored = makeSettings({ language: 'en' });
  answers = {
    update_settings: (args) => {
      stored = args!.newSettings as AppSettings;
      return stored;
    },
    autostart_enable: () => null,
    autostart_disable: () => null,
    play_synth_audio: () => null,
  };
  fake.onInvoke((cmd, args) => {
    const answer = answers[cmd];
    if (!answer) throw `unexpected ${cmd}`;
    return answer(args);
  });
  Object.defineProperty(URL, 'createObjectURL', { configurable: true, value: () => 'blob:test/1' });
  Object.defineProperty(URL, 'revokeObjectURL', { configurable: true, value: () => {} });
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  fake.uninstall();
});

/** The tab inside a stand-in dashboard that reads the stored settings again on refresh. */
function renderTab({ locale = 'en' as Locale, updateInfo = null as UpdateCheckInfo | null } = {}) {
  const refreshes = vi.fn();
  let setInfo: (info: UpdateCheckInfo | null) => void = () => {};
  function Dashboard() {
    const [settings, setSettings] = useState(stored);
    const [info, setInfoState] = useState(updateInfo);
    setInfo = setInfoState;
    return (
      <SettingsTab
        locale={locale}
        appVersion="0.1.18"
        updateInfo={info}
        settings={settings}
        onRefresh={async () => {
          refreshes();
          setSettings(stored);
        }}
      />
    );
  }
  render(<Dashboard />);
  return { refreshes, setUpdateInfo: (info: UpdateCheckInfo | null) => act(() => setInfo(info)) };
}

const sentSettings = () => fake.callsOf('update_settings').map((c) => c.args!.newSettings as AppSettings);
const switchIn = (testId: string) => within(screen.getByTestId(testId)).getByRole('switch');

describe('the water goal', () => {
  it.each([
    { typed: ['3', '30', '300', '3000'], end: 'blur', sent: [3000] },
    { typed: ['3', '30', '300'], end: 'enter', sent: [800] },
    { typed: [''], end: 'blur', sent: [] as number[] },
    { goal: 2600, typed: ['', '2', '26', '260', ''], end: 'blur', sent: [2000] },
    { goal: 2600, typed: ['2600'], end: 'enter', sent: [] as number[] },
    { typed: ['9', '99', '999', '9999'], end: 'enter', sent: [5000] },
    { typed: ['2', '24', '2480', '2480.4'], end: 'blur', sent: [2480] },
  ])('typing $typed then $end sends $sent', async ({ goal = 2000, typed, end, sent }) => {
    stored = { ...stored, daily_water_goal_ml: goal };
    renderTab();
    const field = screen.getByTestId('pref-water-goal') as HTMLInputElement;
    fireEvent.focus(field);
    for (const value of typed) fireEvent.change(field, { target: { value } });
    expect(fake.callsOf('update_settings')).toHaveLength(0);
    if (end === 'blur') fireEvent.blur(field);
    else fireEvent.keyDown(field, { key: 'Enter' });
    await act(async () => {});
    // An emptied field stands for 2000 ml; an unchanged goal is not sent.
    expect(sentSettings().map((s) => s.daily_water_goal_ml)).toEqual(sent);
    await waitFor(() => expect(field.value).toBe(String(sent.at(-1) ?? goal)));
  });

  it('is labelled by its row', () => {
    renderTab();
    expect(screen.getByLabelText('Daily water target (ml)')).toBe(screen.getByTestId('pref-water-goal'));
  });
});

describe('start at login', () => {
  it('switches the host entry first, then stores the setting', async () => {
    const { refreshes } = renderTab();
    fireEvent.click(switchIn('pref-autostart'));
    await waitFor(() => expect(sentSettings()).toHaveLength(1));
    expect(fake.calls.map((c) => c.cmd)).toEqual(['autostart_enable', 'update_settings']);
    expect(sentSettings()[0]!.autostart).toBe(true);
    await waitFor(() => expect(refreshes).toHaveBeenCalled());
    expect(switchIn('pref-autostart').getAttribute('aria-checked')).toBe('true');
  });

  it('when the host fails, shows its error and stores nothing; a later success clears the error', async () => {
    let refuse = true;
    answers.autostart_enable = () => {
      if (refuse) throw 'Could not write ~/.config/autostart/morvanith.desktop: Permission denied';
      return null;
    };
    renderTab();
    fireEvent.click(switchIn('pref-autostart'));
    await waitFor(() =>
      expect(screen.getByTestId('settings-message').textContent).toBe(
        'Launch at login could not be changed: Could not write ~/.config/autostart/morvanith.desktop: Permission denied',
      ),
    );
    expect(fake.callsOf('update_settings')).toHaveLength(0);
    expect(switchIn('pref-autostart').getAttribute('aria-checked')).toBe('false');

    refuse = false;
    fireEvent.click(switchIn('pref-autostart'));
    await waitFor(() => expect(stored.autostart).toBe(true));
    expect(screen.queryByTestId('settings-message')).toBeNull();
  });
});

describe('saving preferences', () => {
  it('two changes in quick succession are both kept', async () => {
    let answerFirst: (() => void) | undefined;
    answers.update_settings = (args) => {
      const next = args!.newSettings as AppSettings;
      if (!answerFirst) {
        return new Promise((resolve) => {
          answerFirst = () => {
            stored = next;
            resolve(next);
          };
        });
      }
      stored = next;
      return next;
    };
    renderTab();
    fireEvent.click(switchIn('pref-privacy'));
    fireEvent.click(switchIn('pref-menubar'));
    // Both show at once, before anything is stored.
    expect(switchIn('pref-privacy').getAttribute('aria-checked')).toBe('true');
    expect(switchIn('pref-menubar').getAttribute('aria-checked')).toBe('false');
    await waitFor(() => expect(answerFirst).toBeDefined());
    act(() => answerFirst!());
    await waitFor(() => expect(sentSettings()).toHaveLength(2));
    expect(sentSettings()[1]).toMatchObject({ privacy_mode: true, show_menubar_timer: false });
    expect(stored).toMatchObject({ privacy_mode: true, show_menubar_timer: false });
  });

  it('sends the whole record with only the chosen fields changed, the language even when it is active', async () => {
    const before = stored;
    renderTab();
    fireEvent.click(screen.getByRole('button', { name: 'English' }));
    fireEvent.click(screen.getByRole('button', { name: '10 min' }));
    await waitFor(() => expect(stored.idle_threshold_secs).toBe(600));
    expect(sentSettings()[0]).toEqual(before);
    expect(sentSettings().at(-1)).toEqual({ ...before, idle_threshold_secs: 600 });
  });

  it('with sound off the slider is disabled, and the test button still plays at the stored volume', async () => {
    stored = makeSettings({ language: 'en', sound_enabled: false, sound_volume: 0.35 });
    renderTab();
    expect((screen.getByTestId('pref-volume') as HTMLInputElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Play test sound' }));
    await waitFor(() => expect(fake.callsOf('play_synth_audio')).toHaveLength(1));
    expect(fake.callsOf('play_synth_audio')[0]!.args).toEqual({ kind: 'preset', id: 'bowl', volume: 0.35 });
    expect(fake.callsOf('update_settings')).toHaveLength(0);
  });

  it('every control has a name a screen reader can say', () => {
    renderTab({ locale: 'zh-CN' });
    for (const control of [
      ...screen.getAllByRole('button'),
      ...screen.getAllByRole('switch'),
      screen.getByRole('slider'),
    ]) {
      const name = control.getAttribute('aria-label') ?? control.textContent ?? '';
      expect(name.trim(), control.outerHTML).not.toBe('');
    }
  });
});

describe('the update card', () => {
  it('shows the progress events as they arrive', async () => {
    renderTab({ updateInfo: makeUpdateInfo({ update_available: true, latest_version: '0.2.0' }) });
    await waitFor(() => expect(fake.listenerCount('updater-progress')).toBe(1));
    act(() =>
      fake.emit('updater-progress', {
        phase: 'downloading',
        downloaded_bytes: 5_242_880,
        total_bytes: 10_485_760,
        percent: 50,
      }),
    );
    expect(screen.getByTestId('update-progress-amount').textContent).toBe('5.00 MB / 10.00 MB (50%)');
    expect(screen.getByTestId('update-progress-bar').style.width).toBe('50%');
    act(() =>
      fake.emit('updater-progress', {
        phase: 'downloading',
        downloaded_bytes: 1_048_576,
        total_bytes: null,
        percent: null,
      }),
    );
    expect(screen.getByTestId('update-progress-amount').textContent).toBe('1.00 MB');
    expect(screen.getByTestId('update-progress-bar').style.width).toBe('35%');
  });

  it('a failed install shows its error and drops the progress', async () => {
    answers.install_app_update = () => {
      throw 'Signature check failed';
    };
    renderTab({ updateInfo: makeUpdateInfo({ update_available: true, latest_version: '0.2.0' }) });
    fireEvent.click(screen.getByTestId('install-update'));
    await waitFor(() => expect(screen.getByTestId('update-error').textContent).toBe('Signature check failed'));
    expect(screen.queryByTestId('update-progress')).toBeNull();
    expect(screen.getByTestId('update-available')).toBeTruthy();
  });

  it('shows release notes as plain text', () => {
    renderTab({
      updateInfo: makeUpdateInfo({
        update_available: true,
        latest_version: '0.2.0',
        release_notes: '<b>Faster</b> start\n<img src=x onerror="alert(1)">',
      }),
    });
    const notes = screen.getByTestId('release-notes');
    expect(notes.textContent).toBe('<b>Faster</b> start\n<img src=x onerror="alert(1)">');
    expect(notes.querySelector('b, img')).toBeNull();
  });

  it('a failed check shows the error below while the earlier result stays', async () => {
    answers.check_app_update = () => {
      throw 'No network';
    };
    renderTab({ updateInfo: makeUpdateInfo({ checked_at: '09:30:00' }) });
    fireEvent.click(screen.getByTestId('check-update'));
    await waitFor(() => expect(screen.getByTestId('update-error').textContent).toBe('No network'));
    expect(screen.getByTestId('update-result').textContent).toBe('v0.1.18 is up to date' + 'Checked 09:30:00');
    expect((screen.getByTestId('check-update') as HTMLButtonElement).disabled).toBe(false);
  });

  it('takes a newer result from the dashboard but keeps its own when the dashboard has none', async () => {
    answers.check_app_update = () => makeUpdateInfo({ error_hint: 'Server unreachable', checked_at: '10:00:00' });
    const { setUpdateInfo } = renderTab();
    expect(screen.queryByTestId('update-result')).toBeNull();
    fireEvent.click(screen.getByTestId('check-update'));
    await waitFor(() => expect(screen.getByTestId('update-result').textContent).toMatch(/Server unreachable/));
    setUpdateInfo(null);
    expect(screen.getByTestId('update-result').textContent).toMatch(/Server unreachable/);
    setUpdateInfo(makeUpdateInfo({ update_available: true, latest_version: '0.3.0' }));
    expect(screen.getByTestId('new-version-badge').textContent).toBe('v0.3.0 available');
  });
});

describe('the backup', () => {
  it('is downloaded as JSON; a failed save shows the host error under the title', async () => {
    answers.export_backup_json = () => '{"version": 1}';
    renderTab();
    fireEvent.click(screen.getByTestId('export-backup'));
    await waitFor(() => expect(fake.listenerCount('download-finished')).toBe(1));
    const name = (HTMLAnchorElement.prototype.click as unknown as { mock: { contexts: HTMLAnchorElement[] } }).mock
      .contexts[0]!.download;
    expect(name).toMatch(/^morvanith-backup-\d{4}-\d{2}-\d{2}\.json$/);
    act(() => fake.emit('download-finished', { file_name: name, ok: false, error: 'Read-only file system' }));
    await waitFor(() =>
      expect(screen.getByTestId('settings-message').textContent).toBe(
        `${name} could not be saved: Read-only file system`,
      ),
    );
  });

  it('a failed export command shows its error', async () => {
    answers.export_backup_json = () => {
      throw 'Failed to read settings';
    };
    renderTab();
    fireEvent.click(screen.getByTestId('export-backup'));
    await waitFor(() =>
      expect(screen.getByTestId('settings-message').textContent).toMatch(
        /^morvanith-backup-\d{4}-\d{2}-\d{2}\.json could not be saved: Failed to read settings$/,
      ),
    );
  });
});
