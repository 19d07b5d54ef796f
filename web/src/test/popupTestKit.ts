// What the popup views' tests stand on: a fake native side that holds one
// popup, frame and timer clocks under the test's control, and a payload
// builder.
import { act, cleanup } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';
import type { ActivePopupPayload, ReminderTask } from '../ipc/records';
import { installFakeBridge, uninstallFakeBridge } from './testBridge';
import { makeTask } from './testFixtures';

/** Fakes timers, animation frames and both clocks, so a guided run can be stepped frame by frame. */
export function fakeFrameAndTimerClocks(): void {
  vi.useFakeTimers({
    toFake: [
      'setTimeout',
      'clearTimeout',
      'setInterval',
      'clearInterval',
      'requestAnimationFrame',
      'cancelAnimationFrame',
      'performance',
      'Date',
    ],
  });
}

/** Lets time pass in small steps, rendering in between as a browser would. */
export async function advance(ms: number, step = 20): Promise<void> {
  if (ms === 0) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    return;
  }
  for (let t = 0; t < ms; t += step) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(Math.min(step, ms - t));
    });
  }
}

export function makePopup(
  task: Partial<ReminderTask> = {},
  over: Partial<ActivePopupPayload> = {},
): ActivePopupPayload {
  return {
    session_id: 'session-1',
    task: makeTask(task),
    language: 'en',
    privacy_mode: false,
    animation_style: 'svg',
    sound_enabled: true,
    sound_volume: 0.6,
    today_water_ml: 400,
    daily_water_goal_ml: 2000,
    triggered_at: '10:30',
    preview_only: false,
    ...over,
  };
}

/**
 * The native side of one popup: `current` is what "get_active_popup"
 * answers; `refuseWith` makes "complete_popup_action" fail with that text;
 * `fetchFailures` fails that many fetches first. Sounds are recorded with
 * the milliseconds since `startClock()`.
 */
export function installPopupSide() {
  const bridge = installFakeBridge();
  const side = {
    bridge,
    current: null as ActivePopupPayload | null,
    refuseWith: null as string | null,
    fetchFailures: 0,
    t0: Date.now(),
    /** [ms since startClock, kind, id] of every sound asked for. */
    sounds: [] as [number, string, string][],
    startClock() {
      side.t0 = Date.now();
    },
    /** The arguments of every "complete_popup_action" so far. */
    sent: () => bridge.callsOf('complete_popup_action').map((c) => c.args),
  };
  bridge.onInvoke((cmd, args) => {
    if (cmd === 'get_active_popup') {
      if (side.fetchFailures > 0) {
        side.fetchFailures--;
        throw 'busy';
      }
      return side.current;
    }
    if (cmd === 'play_synth_audio') side.sounds.push([Date.now() - side.t0, String(args?.kind), String(args?.id)]);
    if (cmd === 'complete_popup_action' && side.refuseWith !== null) throw side.refuseWith;
    return null;
  });
  return side;
}

export type PopupSide = ReturnType<typeof installPopupSide>;

/** Gives every test of the file fresh clocks and a fresh native side, and takes them down after it. */
export function popupSidePerTest(receive: (side: PopupSide) => void): void {
  beforeEach(() => {
    fakeFrameAndTimerClocks();
    receive(installPopupSide());
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.restoreAllMocks();
    uninstallFakeBridge();
  });
}
