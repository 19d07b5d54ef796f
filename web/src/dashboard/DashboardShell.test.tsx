import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BootstrapData } from '../ipc/records';
import { installFakeBridge, type FakeBridge, uninstallFakeBridge } from '../test/testBridge';
import { makeBootstrap, makeSettings, makeSnapshot, makeTask, makeUpdateInfo } from '../test/testFixtures';
import { DashboardShell } from './DashboardShell';
import type {
  AnalyticsTabProps,
  OverviewTabProps,
  ScheduleTabProps,
  SettingsTabProps,
  StudioTabProps,
} from '../screens/tabProps';

// How often the overview and settings stand-ins rendered.
const renders = vi.hoisted(() => ({ overview: 0, live: 0, settings: 0 }));

// The other tabs show their title in the language the shell hands them; the
// overview also shows the nearest reminder of the snapshot it is handed.
vi.mock('../screens/overview/OverviewTab', async () => {
  const { dictionaryFor } = await import('../i18n');
  const { useLiveScheduler } = await import('./liveScheduler');
  const NextReminder = () => {
    const text = useLiveScheduler(
      (s) =>
        `${s.nearest_task_title ?? '-'} · ${s.nearest_seconds ?? '-'} s${s.statuses[0] ? ` · ${s.statuses[0].next_fire_label}` : ''}`,
    );
    renders.live += 1;
    return <p data-testid="next-reminder">{text}</p>;
  };
  return {
    OverviewTab: (p: OverviewTabProps) => (
      <>
        {void (renders.overview += 1)}
        <h1 data-testid="tab-title">{dictionaryFor(p.locale).nav.today}</h1>
        <NextReminder />
      </>
    ),
  };
});
vi.mock('../screens/analytics/AnalyticsTab', async () => {
  const { dictionaryFor } = await import('../i18n');
  return {
    AnalyticsTab: (p: AnalyticsTabProps) => <h1 data-testid="tab-title">{dictionaryFor(p.locale).nav.stats}</h1>,
  };
});
vi.mock('../screens/settings/SettingsTab', async () => {
  const { dictionaryFor } = await import('../i18n');
  return {
    SettingsTab: (p: SettingsTabProps) => (
      <h1 data-testid="tab-title">
        {void (renders.settings += 1)}
        {dictionaryFor(p.locale).nav.settings}
      </h1>
    ),
  };
});

// The studio and schedule tabs show the focus requests they are handed, and
// take them on a click, as the real screens will.
vi.mock('../screens/studio/StudioTab', () => ({
  StudioTab: (p: StudioTabProps) => (
    <button data-testid="studio" onClick={p.onFocusKindHandled}>
      {`studio ${p.focusKind ?? '-'} #${p.focusKindSeq}`}
    </button>
  ),
}));
vi.mock('../screens/schedule/ScheduleTab', async () => {
  const { LiveText } = await import('./liveScheduler');
  return {
    ScheduleTab: (p: ScheduleTabProps) => (
      <button data-testid="schedule" onClick={p.onFocusEditHandled}>
        {`schedule ${p.focusEditTaskId ?? '-'} #${p.focusEditSeq} vol ${p.soundVolume} next `}
        <LiveText select={(s) => `${s.nearest_seconds ?? '-'}`} />
      </button>
    ),
  };
});

const EVENTS = ['scheduler-tick', 'state-changed', 'navigate-to-updater', 'navigate-to-workout'];

let fake: FakeBridge;
/** What get_bootstrap_data answers next; a function may throw or return a promise. */
let bootstrap: () => unknown;

beforeEach(() => {
  fake = installFakeBridge();
  bootstrap = () => makeBootstrap();
  fake.onInvoke((cmd, args) => {
    if (cmd === 'get_bootstrap_data') return bootstrap();
    if (cmd === 'update_settings') return args?.newSettings;
    throw `unexpected command ${cmd}`;
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  uninstallFakeBridge();
});

function renderShell() {
  return render(
    <StrictMode>
      <DashboardShell />
    </StrictMode>,
  );
}

const shell = () => screen.getByTestId('dashboard-shell');
const bootstrapCalls = () => fake.callsOf('get_bootstrap_data').length;

async function renderLoaded(data: BootstrapData = makeBootstrap()) {
  bootstrap = () => data;
  const view = renderShell();
  await waitFor(() => expect(shell().dataset.state).toBe('loaded'));
  await waitFor(() => EVENTS.forEach((e) => expect(fake.listenerCount(e)).toBe(1)));
  return view;
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((res) => (resolve = res));
  return { promise, resolve };
}

describe('loading', () => {
  it('shows the skeleton with the brand until the data arrives', async () => {
    const pending = deferred<BootstrapData>();
    bootstrap = () => pending.promise;
    renderShell();
    expect(shell().dataset.state).toBe('loading');
    expect(shell().getAttribute('lang')).toBe('zh-CN');
    expect(shell().textContent).toContain('澜禾 Morvanith');
    expect(screen.queryByTestId('tab-today')).toBeNull();

    await act(async () => pending.resolve(makeBootstrap()));
    expect(shell().dataset.state).toBe('loaded');
    expect(screen.getByTestId('tab-title').textContent).toBe('概览');
  });

  it('keeps the skeleton and logs the failure when all four attempts fail', async () => {
    vi.useFakeTimers();
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    bootstrap = () => {
      throw 'core not ready';
    };
    renderShell();
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(shell().dataset.state).toBe('loading');
    // Each load (StrictMode mounts twice) makes four attempts and logs once.
    const loads = errors.mock.calls.length;
    expect(loads).toBeGreaterThan(0);
    expect(bootstrapCalls()).toBe(4 * loads);
    for (const call of errors.mock.calls) expect(call).toEqual(['Failed to load bootstrap data:', 'core not ready']);
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(bootstrapCalls()).toBe(4 * loads);
  });

  it('shows the data once a later attempt succeeds', async () => {
    vi.useFakeTimers();
    let attempts = 0;
    bootstrap = () => {
      attempts += 1;
      if (attempts <= 3) throw 'not yet';
      return makeBootstrap();
    };
    renderShell();
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(shell().dataset.state).toBe('loaded');
  });
});

describe('sidebar', () => {
  it('lists the five tabs in order with their labels, the version and the brand', async () => {
    await renderLoaded();
    const ids = ['today', 'reminders', 'workouts', 'stats', 'settings'];
    const labels = ['概览', '规则', '训练库', '统计', '设置'];
    const tabs = screen.getAllByTestId(/^tab-(today|reminders|workouts|stats|settings)$/);
    expect(tabs.map((t) => t.dataset.testid)).toEqual(ids.map((id) => `tab-${id}`));
    tabs.forEach((tab, i) => expect(tab.textContent).toContain(labels[i]));
    expect(screen.getByTestId('tab-today').dataset.active).toBe('true');
    expect(screen.getByTestId('app-version').textContent).toBe('v0.1.18');
    expect(shell().textContent).toContain('澜禾 Morvanith');
  });

  it('falls back to version 0.1.3 when the data names none', async () => {
    await renderLoaded(makeBootstrap({ app_version: '' }));
    expect(screen.getByTestId('app-version').textContent).toBe('v0.1.3');
  });

  it('counts the enabled reminders and hides a zero count', async () => {
    const tasks = [
      makeTask({ id: 'a' }),
      makeTask({ id: 'b', enabled: false }),
      makeTask({ id: 'c' }),
      makeTask({ id: 'd' }),
    ];
    await renderLoaded(makeBootstrap({ tasks }));
    expect(screen.getByTestId('reminders-count').textContent).toBe('3');

    bootstrap = () => makeBootstrap({ tasks: tasks.map((t) => ({ ...t, enabled: false })) });
    act(() => fake.emit('state-changed', null));
    await waitFor(() => expect(screen.queryByTestId('reminders-count')).toBeNull());
  });

  it('shows the update badge only while an update is available', async () => {
    await renderLoaded(makeBootstrap({ update_info: makeUpdateInfo({ update_available: false }) }));
    expect(screen.queryByTestId('update-badge')).toBeNull();

    bootstrap = () =>
      makeBootstrap({ update_info: makeUpdateInfo({ update_available: true, latest_version: '0.2.0' }) });
    act(() => fake.emit('state-changed', null));
    await waitFor(() => expect(screen.getByTestId('update-badge').textContent).toBe('更新'));
    expect(screen.getByTestId('tab-settings').contains(screen.getByTestId('update-badge'))).toBe(true);

    bootstrap = () => makeBootstrap({ update_info: null });
    act(() => fake.emit('state-changed', null));
    await waitFor(() => expect(screen.queryByTestId('update-badge')).toBeNull());
  });

  it('switches tabs on click and titles each tab with its nav label', async () => {
    await renderLoaded(makeBootstrap({ settings: makeSettings({ language: 'en' }) }));
    fireEvent.click(screen.getByTestId('tab-stats'));
    expect(screen.getByTestId('tab-title').textContent).toBe('Analytics');
    expect(screen.getByTestId('tab-stats').dataset.active).toBe('true');
    expect(screen.getByTestId('tab-today').dataset.active).toBe('false');
    fireEvent.click(screen.getByTestId('tab-settings'));
    expect(screen.getByTestId('tab-title').textContent).toBe('Settings');
    fireEvent.click(screen.getByTestId('tab-today'));
    expect(screen.getByTestId('tab-title').textContent).toBe('Overview');
  });

  it('hands the schedule tab the volume, or 0 while sound is off', async () => {
    await renderLoaded(makeBootstrap({ settings: makeSettings({ sound_volume: 0.5 }) }));
    fireEvent.click(screen.getByTestId('tab-reminders'));
    expect(screen.getByTestId('schedule').textContent).toBe('schedule - #0 vol 0.5 next -');

    bootstrap = () => makeBootstrap({ settings: makeSettings({ sound_volume: 0.5, sound_enabled: false }) });
    act(() => fake.emit('state-changed', null));
    await waitFor(() => expect(screen.getByTestId('schedule').textContent).toBe('schedule - #0 vol 0 next -'));
  });
});

describe('events', () => {
  it('subscribes once to each of the four events and drops them all on unmount', async () => {
    const view = await renderLoaded();
    view.unmount();
    for (const e of EVENTS) expect(fake.listenerCount(e)).toBe(0);
  });

  it('replaces only the scheduler snapshot on a tick, without reading again', async () => {
    const data = makeBootstrap({
      app_version: '0.1.18',
      tasks: [makeTask({ id: 'a' }), makeTask({ id: 'b' })],
      scheduler: makeSnapshot({ nearest_task_title: 'Hydration', nearest_seconds: 600 }),
    });
    await renderLoaded(data);
    expect(screen.getByTestId('next-reminder').textContent).toContain('Hydration · 600 s');
    const reads = bootstrapCalls();

    act(() => fake.emit('scheduler-tick', makeSnapshot({ nearest_task_title: 'Eye rest', nearest_seconds: 42 })));
    expect(screen.getByTestId('next-reminder').textContent).toContain('Eye rest · 42 s');
    act(() => fake.emit('scheduler-tick', makeSnapshot()));
    expect(screen.getByTestId('next-reminder').textContent).toBe('- · - s');

    await act(async () => {});
    expect(bootstrapCalls()).toBe(reads);
    expect(fake.calls.filter((c) => c.cmd !== 'get_bootstrap_data')).toHaveLength(0);
    expect(screen.getByTestId('reminders-count').textContent).toBe('2');
    expect(screen.getByTestId('app-version').textContent).toBe('v0.1.18');
  });

  it('a tick renders only the live value that changed, and nothing for an equal snapshot', async () => {
    const snapshot = (label = '10:00') =>
      makeSnapshot({
        nearest_task_title: 'Hydration',
        nearest_seconds: 600,
        statuses: [
          { task_id: 'a', seconds_remaining: 600, next_fire_label: label, snoozed: false, daily_state: 'active' },
        ],
      });
    await renderLoaded(makeBootstrap({ scheduler: snapshot() }));
    const before = { ...renders };

    act(() => fake.emit('scheduler-tick', snapshot()));
    expect(renders).toEqual(before);

    act(() => fake.emit('scheduler-tick', snapshot('09:59')));
    expect(renders.live).toBeGreaterThan(before.live);
    expect(renders.overview).toBe(before.overview);
    expect(screen.getByTestId('next-reminder').textContent).toBe('Hydration · 600 s · 09:59');
  });

  it('hands each tick to the schedule tab too', async () => {
    await renderLoaded(makeBootstrap({ scheduler: makeSnapshot({ nearest_seconds: 600 }) }));
    fireEvent.click(screen.getByTestId('tab-reminders'));
    expect(screen.getByTestId('schedule').textContent).toContain('next 600');
    act(() => fake.emit('scheduler-tick', makeSnapshot({ nearest_seconds: 599 })));
    expect(screen.getByTestId('schedule').textContent).toContain('next 599');
  });

  it('leaves a tab that shows no snapshot alone on every tick', async () => {
    await renderLoaded();
    fireEvent.click(screen.getByTestId('tab-settings'));
    const before = renders.settings;
    for (let s = 1; s <= 3; s += 1) {
      act(() => fake.emit('scheduler-tick', makeSnapshot({ system_idle_secs: s, nearest_seconds: 100 - s })));
    }
    expect(renders.settings).toBe(before);
    expect(screen.getByTestId('tab-title').textContent).toBe('设置');
  });

  it('drops a tick that arrives while the data is loading; the next tick fills in', async () => {
    const pending = deferred<BootstrapData>();
    bootstrap = () => pending.promise;
    renderShell();
    await waitFor(() => expect(fake.listenerCount('scheduler-tick')).toBe(1));

    act(() => fake.emit('scheduler-tick', makeSnapshot({ nearest_task_title: 'Early', nearest_seconds: 1 })));
    expect(shell().dataset.state).toBe('loading');
    await act(async () => pending.resolve(makeBootstrap()));
    expect(screen.getByTestId('next-reminder').textContent).toBe('- · - s');

    act(() => fake.emit('scheduler-tick', makeSnapshot({ nearest_task_title: 'Later', nearest_seconds: 2 })));
    expect(screen.getByTestId('next-reminder').textContent).toContain('Later · 2 s');
  });

  it('reads everything again on "state-changed" and shows the new data whole', async () => {
    await renderLoaded(makeBootstrap({ tasks: [makeTask()] }));
    const reads = bootstrapCalls();
    bootstrap = () =>
      makeBootstrap({
        app_version: '0.2.0',
        tasks: [makeTask({ id: 'a' }), makeTask({ id: 'b' })],
        scheduler: makeSnapshot({ nearest_task_title: 'Fresh', nearest_seconds: 5 }),
      });
    act(() => fake.emit('state-changed', null));
    await waitFor(() => expect(screen.getByTestId('app-version').textContent).toBe('v0.2.0'));
    expect(bootstrapCalls()).toBe(reads + 1);
    expect(screen.getByTestId('reminders-count').textContent).toBe('2');
    expect(screen.getByTestId('next-reminder').textContent).toContain('Fresh · 5 s');
  });

  it('starts a load on "state-changed" that arrives before the first data', async () => {
    const pending = deferred<BootstrapData>();
    bootstrap = () => pending.promise;
    renderShell();
    await waitFor(() => expect(fake.listenerCount('state-changed')).toBe(1));
    const reads = bootstrapCalls();
    bootstrap = () => makeBootstrap();
    await act(async () => fake.emit('state-changed', null));
    expect(bootstrapCalls()).toBe(reads + 1);
    expect(shell().dataset.state).toBe('loaded');
  });

  it('does not let an older read overwrite a newer one', async () => {
    await renderLoaded(makeBootstrap({ app_version: '1.0.0' }));
    const slow = deferred<BootstrapData>();
    bootstrap = () => slow.promise;
    act(() => fake.emit('state-changed', null));
    bootstrap = () => makeBootstrap({ app_version: '3.0.0' });
    act(() => fake.emit('state-changed', null));
    await waitFor(() => expect(screen.getByTestId('app-version').textContent).toBe('v3.0.0'));
    await act(async () => slow.resolve(makeBootstrap({ app_version: '2.0.0' })));
    expect(screen.getByTestId('app-version').textContent).toBe('v3.0.0');
  });

  it('switches to settings and reads again on "navigate-to-updater"', async () => {
    await renderLoaded(makeBootstrap({ settings: makeSettings({ language: 'en' }) }));
    const reads = bootstrapCalls();
    bootstrap = () =>
      makeBootstrap({
        settings: makeSettings({ language: 'en' }),
        update_info: makeUpdateInfo({ update_available: true }),
      });
    act(() => fake.emit('navigate-to-updater', null));
    expect(screen.getByTestId('tab-title').textContent).toBe('Settings');
    expect(screen.getByTestId('tab-settings').dataset.active).toBe('true');
    await waitFor(() => expect(screen.getByTestId('update-badge').textContent).toBe('Update'));
    expect(bootstrapCalls()).toBe(reads + 1);
  });

  it('opens the studio on the kind of "navigate-to-workout", once per event', async () => {
    await renderLoaded();
    const reads = bootstrapCalls();
    act(() => fake.emit('navigate-to-workout', 'eye_rest'));
    expect(screen.getByTestId('tab-workouts').dataset.active).toBe('true');
    expect(screen.getByTestId('studio').textContent).toBe('studio eye_rest #1');

    fireEvent.click(screen.getByTestId('tab-today'));
    act(() => fake.emit('navigate-to-workout', 'eye_rest'));
    expect(screen.getByTestId('studio').textContent).toBe('studio eye_rest #2');

    // The studio took the request: the kind is cleared, the count stays.
    fireEvent.click(screen.getByTestId('studio'));
    expect(screen.getByTestId('studio').textContent).toBe('studio - #2');
    expect(bootstrapCalls()).toBe(reads);
  });

  it('ignores an empty "navigate-to-workout"', async () => {
    await renderLoaded();
    act(() => fake.emit('navigate-to-workout', ''));
    act(() => fake.emit('navigate-to-workout', null));
    expect(screen.getByTestId('tab-today').dataset.active).toBe('true');
    fireEvent.click(screen.getByTestId('tab-workouts'));
    expect(screen.getByTestId('studio').textContent).toBe('studio - #0');
  });

  it('opens the studio on the pending kind of the data', async () => {
    await renderLoaded(makeBootstrap({ initial_workout_kind: 'kegel' }));
    await waitFor(() => expect(screen.getByTestId('tab-workouts').dataset.active).toBe('true'));
    expect(screen.getByTestId('studio').textContent).toMatch(/^studio kegel #\d+$/);
  });
});

describe('language switch', () => {
  it('sends exactly one update_settings with only the language changed, then reads again', async () => {
    const settings = makeSettings({ language: 'zh-CN', sound_volume: 0.35, daily_water_goal_ml: 1800 });
    await renderLoaded(makeBootstrap({ settings }));
    const reads = bootstrapCalls();
    bootstrap = () => makeBootstrap({ settings: { ...settings, language: 'en' } });

    fireEvent.click(screen.getByTestId('lang-en'));
    fireEvent.click(screen.getByTestId('lang-en'));
    await waitFor(() => expect(shell().getAttribute('lang')).toBe('en'));

    const updates = fake.callsOf('update_settings');
    expect(updates).toHaveLength(1);
    expect(updates[0]?.args).toStrictEqual({ newSettings: { ...settings, language: 'en' } });
    expect(bootstrapCalls()).toBe(reads + 1);
    expect(screen.getByTestId('lang-en').dataset.active).toBe('true');
    expect(screen.getByTestId('lang-zh').dataset.active).toBe('false');
    expect(screen.getByTestId('tab-title').textContent).toBe('Overview');
    expect(shell().textContent).toContain('Lang');
  });

  it('sends nothing when the chosen language is already active', async () => {
    await renderLoaded(makeBootstrap({ settings: makeSettings({ language: 'zh-CN' }) }));
    const reads = bootstrapCalls();
    fireEvent.click(screen.getByTestId('lang-zh'));
    await act(async () => {});
    expect(fake.callsOf('update_settings')).toHaveLength(0);
    expect(bootstrapCalls()).toBe(reads);
    expect(shell().textContent).toContain('语言');
  });

  it('treats a stored "en-US" as English', async () => {
    await renderLoaded(makeBootstrap({ settings: makeSettings({ language: 'en-US' }) }));
    expect(shell().getAttribute('lang')).toBe('en');
    fireEvent.click(screen.getByTestId('lang-en'));
    await act(async () => {});
    expect(fake.callsOf('update_settings')).toHaveLength(0);

    fireEvent.click(screen.getByTestId('lang-zh'));
    await waitFor(() => expect(fake.callsOf('update_settings')).toHaveLength(1));
    expect(fake.callsOf('update_settings')[0]?.args).toMatchObject({ newSettings: { language: 'zh-CN' } });
  });

  it('still reads again when the change is refused', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await renderLoaded();
    const reads = bootstrapCalls();
    fake.onInvoke((cmd) => {
      if (cmd === 'update_settings') throw 'disk full';
      return makeBootstrap();
    });
    fireEvent.click(screen.getByTestId('lang-en'));
    await waitFor(() => expect(bootstrapCalls()).toBe(reads + 1));
    expect(errors).toHaveBeenCalledWith('Failed to switch language:', 'disk full');
    expect(shell().getAttribute('lang')).toBe('zh-CN');
  });
});
