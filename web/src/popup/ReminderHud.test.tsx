import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { ActivePopupPayload, DailyGoalSpec, ReminderTask } from '../ipc/records';
import { PRESS_GUARD_MS } from './usePressGuard';
import { advance, makePopup, popupSidePerTest, type PopupSide } from '../test/popupTestKit';
import { ReminderHud } from './ReminderHud';

let side: PopupSide;

/** A custom task whose routine is 2 steps of 3 s, twice. */
const twoByThree = (): Partial<ReminderTask> => ({
  id: 'custom-run',
  builtin: false,
  kind: 'custom',
  title: 'Desk reset',
  subtitle: 'Loosen up',
  custom_training: {
    mode: 'guided',
    media_assets: [],
    cycles: 2,
    phases: [
      { id: 'a', label: 'Squeeze', hint: '', duration_secs: 3, cue: 'contract' },
      { id: 'b', label: 'Let go', hint: '', duration_secs: 3, cue: 'relax' },
    ],
  },
});

const hydration = (goal: DailyGoalSpec | null, water_ml_step: number | null = 250): Partial<ReminderTask> => ({
  id: 'builtin-hydration',
  kind: 'hydration',
  water_ml_step,
  ...(goal ? { daily_goal: goal } : {}),
});

const quota = (unit: string, quick_steps: number[], default_step = 200): DailyGoalSpec => ({
  mode: 'quota',
  target: 2000,
  unit,
  default_step,
  quick_steps,
  stop_when_met: true,
  reset_timer_on_log: true,
});

const paced = (target_count: number | null): DailyGoalSpec => ({
  mode: 'paced',
  ...(target_count === null ? {} : { target_count }),
  stop_when_met: true,
  reset_timer_on_log: true,
});

const sent = () => side.sent();
const button = (name: string | RegExp) => screen.getByRole('button', { name });

/** Shows the popup and waits until its buttons take presses. */
async function mount(popup: ActivePopupPayload | null) {
  side.current = popup;
  render(<ReminderHud />);
  await advance(40 + PRESS_GUARD_MS);
}

async function press(name: string | RegExp) {
  fireEvent.click(button(name));
  await advance(40);
}

popupSidePerTest((installed) => (side = installed));

describe('the HUD card', () => {
  it('sends one answer for two quick clicks, and answers a new popup again', async () => {
    await mount(makePopup({ id: 'builtin-cervical', kind: 'cervical' }));
    // Both clicks land before the view has drawn again.
    const done = button('Done');
    const snooze = button('Snooze 5m');
    act(() => {
      done.click();
      snooze.click();
    });
    await advance(40);
    expect(sent()).toEqual([
      {
        sessionId: 'session-1',
        taskId: 'builtin-cervical',
        action: 'complete',
        snoozeMinutes: null,
        waterMlAdded: null,
        progressDelta: null,
        trainedSeconds: 20,
        modeName: 'McKenzie Chin Tuck',
      },
    ]);
    expect(screen.queryByTestId('hud-panel')).toBeNull();

    side.current = makePopup({ id: 'builtin-cervical', kind: 'cervical' }, { session_id: 'session-2' });
    await act(async () => side.bridge.emit('hud-payload-updated', null));
    await advance(40 + PRESS_GUARD_MS);
    await press('Snooze 5m');
    expect(sent()[1]).toMatchObject({ sessionId: 'session-2', action: 'snooze', snoozeMinutes: 5 });
  });

  it('takes no press in the first 400 ms of a popup that replaced another under the pointer', async () => {
    await mount(makePopup({ id: 'builtin-cervical', kind: 'cervical' }));
    side.current = makePopup({ id: 'builtin-hydration', kind: 'hydration' }, { session_id: 'session-2' });
    await act(async () => side.bridge.emit('hud-payload-updated', null));
    await advance(20);
    // The click meant for the popup before lands on the new one's buttons.
    for (const name of ['Log +200ml', 'In 10m', 'Skip']) fireEvent.click(button(name));
    await advance(PRESS_GUARD_MS - 60);
    fireEvent.click(button('Log +200ml'));
    await advance(40);
    expect(sent()).toEqual([]);
    // The same popup fetched again is nothing new: presses count at once.
    await act(async () => side.bridge.emit('hud-payload-updated', null));
    await advance(20);
    await press('Log +200ml');
    expect(sent()).toEqual([
      expect.objectContaining({ sessionId: 'session-2', action: 'complete', waterMlAdded: 200 }),
    ]);
  });

  it('sends a null session id for a popup without one', async () => {
    await mount(makePopup({}, { session_id: '' }));
    await press('Skip');
    expect(sent()).toEqual([expect.objectContaining({ sessionId: null, taskId: 'builtin-eye-rest', action: 'skip' })]);
  });

  it('sizes the window for the card, the guide view and back', async () => {
    await mount(makePopup({ id: 'builtin-cervical', kind: 'cervical', daily_goal: paced(4) }));
    await press('Form');
    expect(screen.getByRole('heading', { name: 'Form Cues' })).toBeTruthy();
    await press('Close');
    expect(side.bridge.callsOf('set_hud_size').map((c) => [c.args?.width, c.args?.height])).toEqual([
      [392, 310],
      [392, 520],
      [392, 310],
    ]);
    expect(button('Start')).toBeTruthy();
  });

  it('opens the kind in the studio from the guide view', async () => {
    await mount(makePopup({ id: 'builtin-cervical', kind: 'cervical' }));
    await press('Form');
    await press('Open in Studio');
    expect(side.bridge.callsOf('open_dashboard_from_hud').map((c) => c.args)).toEqual([{ kind: 'cervical' }]);
    expect(screen.queryByTestId('hud-panel')).toBeNull();
  });

  it('switches routine with the chips and runs the chosen one', async () => {
    await mount(makePopup({ id: 'builtin-cervical', kind: 'cervical' }));
    await press('Upper Trap & Levator Stretch');
    expect(button('Upper Trap & Levator Stretch').getAttribute('aria-pressed')).toBe('true');
    await press('Done');
    expect(sent()[0]).toMatchObject({ modeName: 'Upper Trap & Levator Stretch' });
  });

  it('speaks the popup language', async () => {
    await mount(makePopup({ id: 'builtin-cervical', kind: 'cervical' }, { language: 'zh-CN' }));
    for (const name of ['开始跟练', '直接打卡', '推迟 5m', '要领', '跳过', '提示音']) expect(button(name)).toBeTruthy();
    expect(screen.getByRole('heading', { name: '颈椎复位' })).toBeTruthy();
  });
});

describe('water and goal blocks', () => {
  it.each([
    ['毫升 counts as millilitres', quota('毫升', [100, 300]), '+300ml', { waterMlAdded: 300, progressDelta: 300 }],
    ['ML counts as millilitres', quota('ML', []), 'Log +200ml', { waterMlAdded: 200, progressDelta: 200 }],
    ['cups send the water step', quota('cups', [1, 2], 1), '+2 cups', { waterMlAdded: 250, progressDelta: 2 }],
    ['one cup step', quota('cups', [], 1), '+1 cups', { waterMlAdded: 250, progressDelta: 1 }],
    ['no goal logs the step', null, 'Log +250ml', { waterMlAdded: 250, progressDelta: 250 }],
    ['a paced goal drinks once', paced(8), 'Drank Water (+1)', { waterMlAdded: 250, progressDelta: 1 }],
    ['snoozing is for 10 minutes', quota('ml', []), 'In 10m', { action: 'snooze', snoozeMinutes: 10 }],
  ])('%s', async (_name, goal, label, expected) => {
    await mount(makePopup(hydration(goal)));
    await press(label);
    expect(sent()).toEqual([expect.objectContaining(expected)]);
  });

  it('shows water progress against the goal', async () => {
    await mount(makePopup(hydration(quota('毫升', [])), { goal_progress_current: 900 }));
    expect(screen.getByTestId('water-block').textContent).toBe('900 / 2000 ml45%');
  });

  it.each([
    ['an exercise goal of 12 check-ins', { kind: 'cervical' as const, id: 'builtin-cervical' }, 12, 12],
    ['an exercise goal of 13 check-ins', { kind: 'cervical' as const, id: 'builtin-cervical' }, 13, null],
    ['a water goal of 16 check-ins', hydration(null), 16, 16],
    ['a water goal of 17 check-ins', hydration(null), 17, null],
  ])('%s', async (_name, task, count, segments) => {
    await mount(makePopup({ ...task, daily_goal: paced(count) }, { goal_progress_current: 5 }));
    const block = screen.getByTestId('goal-block');
    expect(block.textContent).toContain(`Today 5 / ${count} sessions`);
    if (segments === null) {
      expect(screen.queryByTestId('goal-segments')).toBeNull();
      expect(screen.getByTestId('goal-bar')).toBeTruthy();
    } else {
      expect(screen.getByTestId('goal-segments').children).toHaveLength(segments);
      expect(block.querySelectorAll('[data-filled="true"]')).toHaveLength(5);
    }
  });

  it('offers the quick steps of an exercise quota goal', async () => {
    await mount(
      makePopup(
        { id: 'custom-q', builtin: false, kind: 'custom', daily_goal: quota('reps', [5, 10, 15, 20]) },
        { goal_progress_current: 10, goal_progress_target: 40, goal_progress_unit: 'reps' },
      ),
    );
    expect(screen.getByTestId('goal-block').textContent).toBe('10 / 40 reps25%');
    expect(screen.queryByRole('button', { name: '+20 reps' })).toBeNull();
    await press('+15 reps');
    expect(sent()).toEqual([expect.objectContaining({ action: 'complete', progressDelta: 15, trainedSeconds: null })]);
  });
});

describe('the guided run', () => {
  it('cues each phase, ends with "complete" and records about 12 s a second later', async () => {
    await mount(makePopup(twoByThree()));
    const start = Date.now() - side.t0;
    await press('Start');
    await advance(13_300, 50);
    const at = (s: [number, string, string]) => [Math.round((s[0] - start) / 1000), s[2]];
    expect(side.sounds.filter((s) => s[1] === 'cue').map(at)).toEqual([
      [0, 'contract'],
      [3, 'relax'],
      [6, 'contract'],
      [9, 'relax'],
      [12, 'complete'],
    ]);
    const [answer] = side.bridge.calls.filter((c) => c.cmd === 'complete_popup_action');
    expect(answer?.args).toMatchObject({ action: 'complete', trainedSeconds: 12, modeName: 'Desk reset' });
    expect(sent()).toHaveLength(1);
  });

  it('shows the finished view for a second before recording', async () => {
    await mount(makePopup(twoByThree()));
    await press('Start');
    await advance(12_200, 50);
    expect(screen.getByText('Session recorded')).toBeTruthy();
    expect(sent()).toEqual([]);
    await advance(1000, 50);
    expect(sent()).toHaveLength(1);
  });

  it('runs the same without sound when sounds are off', async () => {
    await mount(makePopup(twoByThree(), { sound_enabled: false }));
    await press('Start');
    await advance(13_300, 50);
    expect(side.sounds).toEqual([]);
    expect(sent()).toEqual([expect.objectContaining({ action: 'complete', trainedSeconds: 12 })]);
  });

  it('freezes the seconds left while paused', async () => {
    await mount(makePopup(twoByThree()));
    await press('Start');
    await advance(1_100, 50);
    expect(screen.getByTestId('run-seconds').textContent).toBe('2s');
    await press('Pause');
    await advance(5_000, 100);
    expect(screen.getByTestId('run-seconds').textContent).toBe('2s');
    expect(screen.getByTestId('run-phase').textContent).toBe('Squeeze');
    await press('Resume');
    await advance(2_000, 50);
    expect(screen.getByTestId('run-phase').textContent).toBe('Let go');
    expect(sent()).toEqual([]);
  });

  it('counts at least 5 s when done early', async () => {
    await mount(makePopup(twoByThree()));
    await press('Start');
    await advance(2_000, 50);
    await press('Done');
    expect(sent()).toEqual([
      expect.objectContaining({ action: 'complete', trainedSeconds: 5, modeName: 'Desk reset' }),
    ]);
  });

  it('keeps running when the window is shown again for the same popup', async () => {
    await mount(makePopup(twoByThree()));
    await press('Start');
    await advance(4_000, 50);
    const visible = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('visible');
    await act(async () => document.dispatchEvent(new Event('visibilitychange')));
    await advance(200);
    expect(screen.getByTestId('run-phase').textContent).toBe('Let go');
    expect(side.bridge.callsOf('get_active_popup').length).toBeGreaterThan(1);

    // Another popup did arrive meanwhile: the card shows it.
    side.current = makePopup(twoByThree(), { session_id: 'session-2' });
    await act(async () => document.dispatchEvent(new Event('visibilitychange')));
    await advance(200);
    expect(screen.queryByTestId('run-phase')).toBeNull();
    expect(button('Start')).toBeTruthy();
    visible.mockRestore();
  });

  it('is dropped when the native side dismisses the window', async () => {
    await mount(makePopup(twoByThree()));
    await press('Start');
    await act(async () => side.bridge.emit('hud-dismissed', null));
    expect(screen.queryByTestId('hud-panel')).toBeNull();
    await advance(15_000, 500);
    expect(sent()).toEqual([]);
  });
});

describe('sound and privacy toggles', () => {
  it('plays a focus cue when sounds come back on', async () => {
    await mount(makePopup({ id: 'builtin-cervical', kind: 'cervical' }, { sound_enabled: false, sound_volume: 0.02 }));
    const toggle = button('Cue sounds');
    expect(toggle.getAttribute('aria-pressed')).toBe('false');
    await press('Cue sounds');
    expect(side.sounds.map((s) => s.slice(1))).toEqual([['cue', 'focus']]);
    expect(side.bridge.callsOf('play_synth_audio')[0]?.args?.volume).toBe(0.05);
  });

  it('hides the exercise behind neutral words in privacy mode', async () => {
    await mount(makePopup({ id: 'builtin-cervical', kind: 'cervical' }));
    await press('Discreet');
    expect(screen.getByRole('heading', { name: 'Axial Alignment' })).toBeTruthy();
    expect(screen.getByText('Follow the orb cadence and breathe steadily')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'McKenzie Chin Tuck' })).toBeNull();
  });
});

describe('fetching and refusals', () => {
  it('tries three times before it gives up, keeping what it shows', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    side.fetchFailures = 2;
    await mount(makePopup());
    await advance(500);
    expect(button('Done')).toBeTruthy();
    expect(log).not.toHaveBeenCalled();

    side.fetchFailures = 3;
    await act(async () => side.bridge.emit('hud-payload-updated', null));
    await advance(500);
    expect(log).toHaveBeenCalledWith('Failed to fetch active popup:', 'busy');
    expect(button('Done')).toBeTruthy();
  });

  it('polls ten times at most while there is no popup', async () => {
    await mount(null);
    await advance(8_000, 250);
    expect(side.bridge.callsOf('get_active_popup')).toHaveLength(11);
    expect(screen.queryByTestId('hud-panel')).toBeNull();
  });

  it('shows the refusal text and lets the user close', async () => {
    const close = vi.spyOn(window, 'close').mockImplementation(() => {});
    side.refuseWith = 'No space left on device';
    await mount(makePopup({ id: 'builtin-cervical', kind: 'cervical' }));
    await press('Done');
    await act(async () => side.bridge.emit('hud-dismissed', null));
    expect(screen.getByRole('alert').textContent).toContain('No space left on device');
    await press('Close');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(close).toHaveBeenCalled();
  });
});

describe('accessibility', () => {
  const unnamed = () => screen.queryAllByRole('button', { name: (name) => name.trim() === '' });
  const gallery: Partial<ReminderTask> = {
    id: 'custom-media',
    builtin: false,
    kind: 'custom',
    custom_training: {
      mode: 'display_only',
      media_assets: [1, 2].map((n) => ({
        id: `m${n}`,
        kind: 'video' as const,
        source: 'user_upload' as const,
        local_rel_path: `user/${String(n).repeat(20)}.mp4`,
        loop_playback: true,
        muted: true,
      })),
      cycles: 1,
      phases: [],
    },
  };

  it.each([
    ['the card with routine chips', { id: 'builtin-cervical', kind: 'cervical' as const }, []],
    ['the guide view', { id: 'builtin-cervical', kind: 'cervical' as const }, ['Form']],
    ['a run', twoByThree(), ['Start']],
    ['the water card', hydration(quota('ml', [150, 200, 300])), []],
    ['a gallery of videos', gallery, []],
  ])('names every button of %s', async (_name, task, presses) => {
    vi.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(() => Promise.resolve());
    vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {});
    await mount(makePopup(task));
    for (const name of presses) await press(name);
    expect(screen.getAllByRole('button').length).toBeGreaterThan(1);
    expect(unnamed()).toEqual([]);
  });
});
