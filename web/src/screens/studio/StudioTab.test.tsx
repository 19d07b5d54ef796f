import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EXERCISE_KINDS } from '../../exercise';
import type { ModuleKind, ReminderTask } from '../../ipc/records';
import { installFakeBridge, type FakeBridge } from '../../test/testBridge';
import { makeTask } from '../../test/testFixtures';
import { StudioTab } from './StudioTab';

let fake: FakeBridge;
let stored: ReminderTask[];
let saveFails: boolean;
/** Display frames the page asked for, run by hand. */
let frames: Map<number, FrameRequestCallback>;
let now: number;

beforeEach(() => {
  fake = installFakeBridge();
  stored = EXERCISE_KINDS.map((row) => makeTask({ id: row.taskId, kind: row.kind, enabled: row.kind === 'wrist' }));
  saveFails = false;
  fake.onInvoke((cmd, args) => {
    if (cmd === 'trigger_task_now') return null;
    if (cmd !== 'save_task') throw `unexpected ${cmd}`;
    if (saveFails) throw 'refused';
    const task = args!.task as ReminderTask;
    stored = stored.map((t) => (t.id === task.id ? task : t));
    return stored;
  });
  frames = new Map();
  now = 1000;
  let next = 1;
  vi.spyOn(window, 'requestAnimationFrame').mockImplementation((cb) => {
    frames.set(next, cb);
    return next++;
  });
  vi.spyOn(window, 'cancelAnimationFrame').mockImplementation((id) => void frames.delete(id));
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  fake.uninstall();
});

/** Runs display frames `stepMs` apart until `totalMs` have passed. */
function playFrames(totalMs: number, stepMs = 16) {
  for (let t = 0; t < totalMs; t += stepMs) {
    now += stepMs;
    const due = [...frames.values()];
    frames.clear();
    act(() => {
      for (const cb of due) cb(now);
    });
  }
}

function renderTab(initialKind: ModuleKind | null = null) {
  const refreshes = vi.fn();
  const handled = vi.fn();
  const openInEditor = vi.fn();
  let request: (kind: ModuleKind) => void = () => {};
  function Dashboard() {
    const [tasks, setTasks] = useState(stored);
    const [focus, setFocus] = useState<{ kind: ModuleKind | null; seq: number }>({ kind: initialKind, seq: 0 });
    request = (kind) => setFocus((f) => ({ kind, seq: f.seq + 1 }));
    return (
      <StudioTab
        locale="en"
        tasks={tasks}
        settings={{} as never}
        focusKind={focus.kind}
        focusKindSeq={focus.seq}
        onFocusKindHandled={() => {
          handled();
          setFocus((f) => ({ ...f, kind: null }));
        }}
        onRefresh={async () => {
          refreshes();
          setTasks(stored);
        }}
        onOpenInEditor={openInEditor}
      />
    );
  }
  render(<Dashboard />);
  return { refreshes, handled, openInEditor, request: (kind: ModuleKind) => act(() => request(kind)) };
}

const pressed = (testId: string, attr: string) =>
  screen
    .getAllByTestId(testId)
    .filter((el) => el.getAttribute('aria-pressed') === 'true')
    .map((el) => el.getAttribute(attr));
const selectedKind = () => pressed('studio-kind', 'data-kind');
const selectedZone = () => (screen.queryAllByTestId('studio-zone').length ? pressed('studio-zone', 'data-zone') : []);
const guideName = () => screen.getByTestId('studio-guide-name').textContent;
const saves = () => fake.callsOf('save_task').map((c) => c.args!.task as ReminderTask);
const kindChip = (kind: string) => screen.getAllByTestId('studio-kind').find((el) => el.dataset.kind === kind)!;
const routineCard = (id: string) => screen.getAllByTestId('studio-routine').find((el) => el.dataset.routine === id)!;

describe('what the studio shows', () => {
  it('without a request: the cervical guide in the neck and back zone', () => {
    const { handled } = renderTab();
    expect(selectedKind()).toEqual(['cervical']);
    expect(selectedZone()).toEqual(['neck_back']);
    expect(guideName()).toBe('Cervical Reset');
    expect(handled).not.toHaveBeenCalled();
  });

  it('opened on a kind it shows that kind and takes the request', () => {
    const { handled } = renderTab('kegel');
    expect(selectedKind()).toEqual(['kegel']);
    expect(selectedZone()).toEqual(['core_breath']);
    expect(handled).toHaveBeenCalledTimes(1);
  });

  it.each(['hydration', 'custom', 'unknown'] as const)(
    'a request for %s keeps the selection and is still taken',
    (kind) => {
      const { request, handled } = renderTab();
      fireEvent.click(kindChip('upper_back'));
      request(kind as ModuleKind);
      expect(handled).toHaveBeenCalledTimes(1);
      expect(selectedKind()).toEqual(['upper_back']);
    },
  );

  it('a request turns the discreet filter off and selects the kind’s zone', () => {
    const { request } = renderTab();
    fireEvent.click(screen.getByText('Seated · Discreet (7)'));
    request('hip_flexor');
    expect(screen.getAllByTestId('studio-zone')).toHaveLength(6);
    expect(selectedZone()).toEqual(['lumbar_hip']);
    expect(selectedKind()).toEqual(['hip_flexor']);
  });

  it('the discreet filter: a discreet kind stays, another gives way to eye rest; off again shows its zone', () => {
    renderTab();
    fireEvent.click(screen.getByText('Seated · Discreet (7)'));
    expect(screen.queryAllByTestId('studio-zone')).toEqual([]);
    expect(screen.getByText('Open-Office Seated & Discreet Routines')).toBeTruthy();
    expect(screen.getAllByTestId('studio-kind')).toHaveLength(7);
    expect(selectedKind()).toEqual(['cervical']);

    fireEvent.click(screen.getByText('Browse 6 Body Areas'));
    fireEvent.click(screen.getAllByTestId('studio-zone').find((el) => el.dataset.zone === 'wrist_hand')!);
    fireEvent.click(screen.getByText('Seated · Discreet (7)'));
    expect(selectedKind()).toEqual(['eye_rest']);
    fireEvent.click(kindChip('calf_raise'));
    fireEvent.click(screen.getByText('Browse 6 Body Areas'));
    expect(selectedZone()).toEqual(['legs_energy']);
    expect(selectedKind()).toEqual(['calf_raise']);
  });

  it('a zone card selects its first kind unless the kind on show belongs to it', () => {
    renderTab();
    const zone = (id: string) => screen.getAllByTestId('studio-zone').find((el) => el.dataset.zone === id)!;
    fireEvent.click(zone('eyes'));
    expect(selectedKind()).toEqual(['eye_rest']);
    fireEvent.click(kindChip('micro_check'));
    fireEvent.click(zone('eyes'));
    expect(selectedKind()).toEqual(['micro_check']);
    expect(within(zone('wrist_hand')).getByText('1/1 on')).toBeTruthy();
    expect(within(zone('eyes')).queryByText(/on$/)).toBeNull();
  });

  it('the privacy preview hides the routine chips and shows the plain phase texts', () => {
    renderTab('kegel');
    expect(screen.getByTestId('studio-routine-chips')).toBeTruthy();
    const label = () => within(screen.getByTestId('studio-phase')).getAllByRole('generic')[0]!.textContent;
    const real = label();
    fireEvent.click(screen.getByTestId('studio-privacy'));
    expect(screen.queryByTestId('studio-routine-chips')).toBeNull();
    expect(label()).not.toBe(real);
    expect(guideName()).toBe('Pelvic Floor Rhythm');
  });
});

describe('the preview loop', () => {
  const phase = () =>
    Number(screen.getByTestId('studio-stage').querySelector('[data-phase]')!.getAttribute('data-phase'));

  it('the fast pulses change phase every 1.6 s and go round', () => {
    renderTab('kegel');
    fireEvent.click(within(screen.getByTestId('studio-routine-chips')).getByText('Fast-Twitch Pulses'));
    playFrames(1584);
    expect(phase()).toBe(0);
    playFrames(32);
    expect(phase()).toBe(1);
    playFrames(1600);
    expect(phase()).toBe(0);
  });

  it('a long pause moves the preview by one capped step, not by the pause', () => {
    renderTab('kegel');
    fireEvent.click(within(screen.getByTestId('studio-routine-chips')).getByText('Fast-Twitch Pulses'));
    playFrames(16);
    now += 60_000;
    playFrames(1500);
    expect(phase()).toBe(0);
    playFrames(64);
    expect(phase()).toBe(1);
  });

  it('redraws the figure at most every 66 ms while it keeps time on every frame', () => {
    renderTab('kegel');
    fireEvent.click(within(screen.getByTestId('studio-routine-chips')).getByText('Fast-Twitch Pulses'));
    const observer = new MutationObserver(() => {});
    observer.observe(screen.getByTestId('studio-stage'), { subtree: true, attributes: true, characterData: true });
    let redrawn = 0;
    for (let i = 0; i < 62; i++) {
      playFrames(16);
      if (observer.takeRecords().length > 0) redrawn += 1;
    }
    observer.disconnect();
    expect(redrawn).toBeGreaterThan(5);
    expect(redrawn).toBeLessThanOrEqual(16);
    playFrames(1616 - 62 * 16);
    expect(phase()).toBe(1);
  });

  it('another kind starts its routine at the first phase; leaving stops the frames', () => {
    renderTab('kegel');
    fireEvent.click(within(screen.getByTestId('studio-routine-chips')).getByText('Fast-Twitch Pulses'));
    playFrames(1700);
    expect(phase()).toBe(1);
    fireEvent.click(kindChip('breathing'));
    expect(phase()).toBe(0);
    expect(frames.size).toBe(1);
    cleanup();
    expect(frames.size).toBe(0);
  });
});

describe('the reminder of the kind', () => {
  it('the switch saves the task switched; the link opens it in the schedule', async () => {
    const { refreshes, openInEditor } = renderTab('wrist');
    expect(screen.getByTestId('studio-reminder').textContent).toContain('Active · Every 20m');
    fireEvent.click(screen.getByRole('switch', { name: 'Wrist & Tendon Glide' }));
    await waitFor(() => expect(refreshes).toHaveBeenCalledTimes(1));
    expect(saves()).toEqual([{ ...makeTask({ id: 'builtin-wrist', kind: 'wrist' }), enabled: false }]);
    expect(screen.getByTestId('studio-reminder').textContent).toContain('Off (default Every 20m)');
    expect(screen.getByRole('button', { name: 'Adjust · Wrist & Tendon Glide' })).toBe(
      screen.getByTestId('studio-edit-in-schedule'),
    );
    fireEvent.click(screen.getByTestId('studio-edit-in-schedule'));
    expect(openInEditor).toHaveBeenCalledWith('builtin-wrist');
  });

  it('start shows the routine at once; set default stores it', async () => {
    renderTab('cervical');
    expect(routineCard('cervical-chintuck').dataset.default).toBe('true');
    fireEvent.click(within(routineCard('cervical-stretch')).getByTestId('studio-start'));
    await waitFor(() => expect(fake.callsOf('trigger_task_now')).toHaveLength(1));
    expect(fake.callsOf('trigger_task_now')[0]!.args).toEqual({
      taskId: 'builtin-cervical',
      modeOverride: 'cervical-stretch',
    });
    fireEvent.click(within(routineCard('cervical-stretch')).getByTestId('studio-set-default'));
    await waitFor(() => expect(routineCard('cervical-stretch').dataset.default).toBe('true'));
    expect(saves()[0]!.selected_mode_id).toBe('cervical-stretch');
    expect(within(routineCard('cervical-stretch')).queryByTestId('studio-set-default')).toBeNull();
    expect(routineCard('cervical-chintuck').dataset.default).toBe('false');
  });

  it('a failed save leaves the switch showing what is stored and says nothing', async () => {
    const { refreshes } = renderTab('wrist');
    saveFails = true;
    fireEvent.click(screen.getByRole('switch', { name: 'Wrist & Tendon Glide' }));
    await waitFor(() => expect(saves()).toHaveLength(1));
    expect(screen.getByRole('switch', { name: 'Wrist & Tendon Glide' }).getAttribute('aria-checked')).toBe('true');
    expect(refreshes).not.toHaveBeenCalled();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('without the built-in task nothing is saved', () => {
    stored = stored.filter((t) => t.id !== 'builtin-kegel');
    renderTab('kegel');
    expect(screen.queryByTestId('studio-reminder')).toBeNull();
    fireEvent.change(screen.getByLabelText('Cycles'), { target: { value: '5' } });
    fireEvent.click(within(routineCard('kegel-endurance')).getByTestId('studio-set-default'));
    expect(saves()).toEqual([]);
  });
});

describe('the custom rhythm', () => {
  const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

  it.each([
    ['Contract(s)', '0', 'contract_secs', 1],
    ['Contract(s)', '2.5', 'contract_secs', 2],
    ['Hold(s)', '', 'hold_secs', 0],
    ['Relax(s)', '99', 'relax_secs', 30],
    ['Cycles', '12', 'cycles', 12],
  ])('%s typed as %j stores %s = %d and makes the custom routine the default', async (label, text, key, value) => {
    renderTab('kegel');
    fireEvent.change(field(label), { target: { value: text } });
    await waitFor(() => expect(saves()).toHaveLength(1));
    expect(saves()[0]).toMatchObject({
      id: 'builtin-kegel',
      selected_mode_id: 'kegel-custom',
      custom_workout: { contract_secs: 4, hold_secs: 3, relax_secs: 4, cycles: 10, [key]: value },
    });
    await waitFor(() => expect(routineCard('kegel-custom').dataset.default).toBe('true'));
    // While the field has focus it keeps the text; afterwards it shows what is stored.
    expect(field(label).value).toBe(text);
    fireEvent.blur(field(label));
    expect(field(label).value).toBe(String(value));
  });

  it('two quick edits: the second builds on the first', async () => {
    renderTab('kegel');
    fireEvent.change(field('Hold(s)'), { target: { value: '0' } });
    fireEvent.change(field('Cycles'), { target: { value: '3' } });
    await waitFor(() => expect(saves()).toHaveLength(2));
    expect(saves()[1]!.custom_workout).toEqual({ contract_secs: 4, hold_secs: 0, relax_secs: 4, cycles: 3 });
    await waitFor(() =>
      expect(within(routineCard('kegel-custom')).getByTestId('studio-routine-summary').textContent).toBe(
        '4s · 0s · 4s × 3',
      ),
    );
  });
});
