import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { ActivePopupPayload, ReminderTask } from '../ipc/records';
import { advance, makePopup as makeHudPopup, popupSidePerTest, type PopupSide } from '../test/popupTestKit';
import { BreakOverlay } from './BreakOverlay';
import { PRESS_GUARD_MS } from './usePressGuard';

let side: PopupSide;

/** A popup of the full-screen kind, with nothing of today logged. */
const makePopup = (task: Partial<ReminderTask> = {}, over: Partial<ActivePopupPayload> = {}) =>
  makeHudPopup({ popup_intensity: 'overlay', ...task }, { today_water_ml: 0, ...over });

/** A custom task of two steps, 5 s and 3 s, run twice: 16 s. */
const fiveThreeTwice = (id = 'custom-break'): Partial<ReminderTask> => ({
  id,
  builtin: false,
  kind: 'custom',
  title: 'Stretch break',
  subtitle: 'Stand and reach',
  custom_training: {
    mode: 'guided',
    media_assets: [],
    cycles: 2,
    phases: [
      { id: 'a', label: 'Reach', hint: 'Arms up', duration_secs: 5, cue: 'contract' },
      { id: 'b', label: 'Drop', hint: 'Let them fall', duration_secs: 3, cue: 'relax' },
    ],
  },
});

const plain = (): Partial<ReminderTask> => ({
  id: 'custom-plain',
  builtin: false,
  kind: 'custom',
  title: 'Look away',
  subtitle: 'Rest your eyes',
  custom_training: { mode: 'display_only', media_assets: [], cycles: 1, phases: [] },
});

const sent = () => side.sent();
const button = (name: string) => screen.getByRole('button', { name });
/** The cues played: [ms since the popup showed, id]. */
const cues = () => side.sounds.filter((s) => s[1] === 'cue').map(([ms, , id]) => [ms, id] as const);
const text = (id: string) => screen.queryByTestId(id)?.textContent ?? null;

async function mount(popup: ActivePopupPayload | null) {
  side.current = popup;
  render(<BreakOverlay />);
  await advance(0);
  side.startClock();
}

/** Until then a new popup's buttons take no press. */
const pastGuard = () => advance(PRESS_GUARD_MS);

popupSidePerTest((installed) => (side = installed));

describe('the timed break', () => {
  it('gives a task without a routine a plain 20-second break', async () => {
    await mount(makePopup(plain()));
    expect(text('overlay-seconds')).toBe('20s');
    expect(text('overlay-cycle')).toBeNull();
    expect(text('overlay-total')).toBeNull();
    await advance(19_500, 100);
    expect(text('overlay-seconds')).toBe('1s');
    expect(sent()).toEqual([]);
    await advance(600, 100);
    expect(sent()).toEqual([
      {
        sessionId: 'session-1',
        taskId: 'custom-plain',
        action: 'complete',
        snoozeMinutes: null,
        waterMlAdded: null,
        progressDelta: null,
        trainedSeconds: 20,
        modeName: null,
      },
    ]);
    expect(cues().map((c) => c[1])).toEqual(['complete']);
  });

  it('walks a 5 s + 3 s routine twice with its cues and completes at 16 s', async () => {
    await mount(makePopup(fiveThreeTwice()));
    expect(text('overlay-cycle')).toBe('1 / 2');
    expect(text('overlay-phase')).toBe('Reach');
    expect(text('overlay-total')).toBe('16s');
    await advance(9_000, 100);
    expect(text('overlay-cycle')).toBe('2 / 2');
    await advance(7_200, 100);
    expect(cues().map(([ms, id]) => [Math.round(ms / 1000), id])).toEqual([
      [5, 'relax'],
      [8, 'contract'],
      [13, 'relax'],
      [16, 'complete'],
    ]);
    expect(sent()).toEqual([
      expect.objectContaining({ action: 'complete', trainedSeconds: 16, modeName: 'Stretch break' }),
    ]);
    expect(text('overlay-seconds')).toBe('0s');
  });

  it('plays no cue with sounds off but completes all the same', async () => {
    await mount(makePopup(fiveThreeTwice(), { sound_enabled: false }));
    await advance(16_300, 100);
    expect(cues()).toEqual([]);
    expect(sent()).toHaveLength(1);
  });

  it('records the seconds so far when completed early, and nothing more when the time is up', async () => {
    await mount(makePopup(fiveThreeTwice()));
    await advance(7_400, 100);
    fireEvent.click(button('Complete'));
    await advance(10_000, 200);
    expect(sent()).toEqual([expect.objectContaining({ action: 'complete', trainedSeconds: 7 })]);
  });

  it('snoozes for five minutes', async () => {
    await mount(makePopup(plain(), { language: 'zh-CN' }));
    await pastGuard();
    fireEvent.click(button('推迟 5 分钟'));
    await advance(100);
    expect(sent()).toEqual([expect.objectContaining({ action: 'snooze', snoozeMinutes: 5 })]);
  });

  it('starts over for a new popup announced by the native side', async () => {
    await mount(makePopup(fiveThreeTwice()));
    await advance(6_000, 100);
    expect(text('overlay-phase')).toBe('Drop');
    side.current = makePopup(plain(), { session_id: 'session-2' });
    await act(async () => side.bridge.emit('hud-payload-updated', null));
    await advance(100);
    expect(text('overlay-seconds')).toBe('20s');
    expect(screen.getByRole('heading').textContent).toBe('Look away');
  });

  it('keeps counting when the same popup is fetched again', async () => {
    await mount(makePopup(fiveThreeTwice()));
    await advance(6_000, 100);
    await act(async () => side.bridge.emit('hud-payload-updated', null));
    await advance(100);
    expect(text('overlay-phase')).toBe('Drop');
    expect(text('overlay-total')).toBe('10s');
  });
});

describe('hold to skip', () => {
  it('sends nothing for a hold released after a second, and empties the fill', async () => {
    await mount(makePopup(plain()));
    await pastGuard();
    const skip = button('Hold to skip');
    fireEvent.pointerDown(skip);
    await advance(1_000, 40);
    expect(Number(skip.dataset.progress)).toBeGreaterThan(75);
    fireEvent.pointerUp(skip);
    await advance(40);
    expect(skip.dataset.progress).toBe('0');
    await advance(1_000, 40);
    expect(sent()).toEqual([]);
  });

  it('skips after 1.2 s held, by mouse or by keyboard', async () => {
    await mount(makePopup(plain()));
    await pastGuard();
    const skip = button('Hold to skip');
    fireEvent.pointerDown(skip);
    await advance(1_240, 40);
    expect(sent()).toEqual([expect.objectContaining({ action: 'skip' })]);

    side.current = makePopup(plain(), { session_id: 'session-2' });
    await act(async () => side.bridge.emit('hud-payload-updated', null));
    await pastGuard();
    fireEvent.pointerUp(skip);
    fireEvent.keyDown(skip, { key: ' ' });
    fireEvent.keyDown(skip, { key: ' ', repeat: true });
    await advance(1_240, 40);
    expect(sent()[1]).toMatchObject({ sessionId: 'session-2', action: 'skip' });
  });

  it('stops when the pointer leaves the button', async () => {
    await mount(makePopup(plain()));
    const skip = button('Hold to skip');
    fireEvent.pointerDown(skip);
    await advance(600, 40);
    fireEvent.pointerLeave(skip);
    await advance(2_000, 40);
    expect(sent()).toEqual([]);
  });
});

describe('a new popup under the pointer', () => {
  it('takes no click or hold in its first 400 ms', async () => {
    await mount(makePopup(plain()));
    await pastGuard();
    side.current = makePopup({ ...plain(), id: 'custom-other' }, { session_id: 'session-2' });
    await act(async () => side.bridge.emit('hud-payload-updated', null));
    await advance(20);
    fireEvent.click(button('Complete'));
    fireEvent.pointerDown(button('Hold to skip'));
    await advance(PRESS_GUARD_MS + 1_300, 40);
    expect(sent()).toEqual([]);
    fireEvent.click(button('Complete'));
    await advance(40);
    expect(sent()).toEqual([expect.objectContaining({ sessionId: 'session-2', action: 'complete' })]);
  });
});

describe('a refused answer', () => {
  // The native side has ended the popup unrecorded: buttons that answer
  // nothing any more give way to the error and a way to close the window.
  it('shows the error in place of the buttons, stops the countdown and lets the user close', async () => {
    const close = vi.spyOn(window, 'close').mockImplementation(() => {});
    side.refuseWith = 'Read-only file system';
    await mount(makePopup(plain()));
    await pastGuard();
    fireEvent.click(button('Complete'));
    await advance(100);
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toContain('This reminder was not recorded');
    expect(alert.textContent).toContain('Read-only file system');
    expect(screen.getAllByRole('button').map((b) => b.textContent?.trim())).toEqual(['Close']);
    await advance(30_000, 250);
    expect(sent().map((a) => a?.action)).toEqual(['complete']);
    fireEvent.click(button('Close'));
    expect(close).toHaveBeenCalled();
  });
});

describe('accessibility', () => {
  it.each(['en', 'zh-CN'])('names every button (%s)', async (language) => {
    await mount(makePopup(fiveThreeTwice(), { language }));
    expect(screen.getAllByRole('button')).toHaveLength(3);
    expect(screen.queryAllByRole('button', { name: (name) => name.trim() === '' })).toEqual([]);
  });
});
