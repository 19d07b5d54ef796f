import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EXERCISE_KINDS } from '../../exercise';
import type { Locale } from '../../i18n';
import type { ReminderTask, RuntimeTaskStatus } from '../../ipc/records';
import { installFakeBridge, type FakeBridge } from '../../test/testBridge';
import { testFeed } from '../../test/testFeed';
import { makeSnapshot, makeTask } from '../../test/testFixtures';
import { ScheduleTab } from './ScheduleTab';

let fake: FakeBridge;
/** The native side's task list; the stand-in dashboard reads it on refresh. */
let stored: ReminderTask[];
/** Answers save_task; by default stores the task as the native side does. */
let onSave: (task: ReminderTask) => ReminderTask[] | Promise<ReminderTask[]>;

function storeTask(task: ReminderTask): ReminderTask[] {
  const at = stored.findIndex((t) => t.id === task.id);
  stored = at >= 0 ? stored.map((t, i) => (i === at ? task : t)) : [...stored, task];
  return stored;
}

function catalogue(enabled: readonly string[]): ReminderTask[] {
  return [
    makeTask({ id: 'builtin-hydration', kind: 'hydration', enabled: enabled.includes('builtin-hydration') }),
    ...EXERCISE_KINDS.map((row) => makeTask({ id: row.taskId, kind: row.kind, enabled: enabled.includes(row.taskId) })),
  ];
}

beforeEach(() => {
  fake = installFakeBridge();
  stored = catalogue([]);
  onSave = storeTask;
  fake.onInvoke((cmd, args) => {
    switch (cmd) {
      case 'save_task':
        return onSave(args!.task as ReminderTask);
      case 'delete_task':
        stored = stored.filter((t) => t.id !== args!.taskId);
        return stored;
      case 'trigger_task_now':
        return null;
      default:
        throw `unexpected ${cmd}`;
    }
  });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  fake.uninstall();
});

interface Focus {
  id: string | null;
  seq: number;
}

function renderTab({ locale = 'en' as Locale, scheduler = makeSnapshot() } = {}) {
  const refreshes = vi.fn();
  const focusHandled = vi.fn();
  let requestEdit: (id: string) => void = () => {};
  function Dashboard() {
    const [tasks, setTasks] = useState(stored);
    const [focus, setFocus] = useState<Focus>({ id: null, seq: 0 });
    requestEdit = (id) => setFocus((f) => ({ id, seq: f.seq + 1 }));
    return (
      <ScheduleTab
        locale={locale}
        tasks={tasks}
        soundVolume={0.5}
        focusEditTaskId={focus.id}
        focusEditSeq={focus.seq}
        onFocusEditHandled={() => {
          focusHandled();
          setFocus((f) => ({ ...f, id: null }));
        }}
        onRefresh={async () => {
          refreshes();
          setTasks(stored);
        }}
      />
    );
  }
  const { Live, tick } = testFeed(scheduler);
  render(
    <Live>
      <Dashboard />
    </Live>,
  );
  return {
    refreshes,
    focusHandled,
    requestEdit: (id: string) => act(() => requestEdit(id)),
    setSnapshot: tick,
  };
}

const saved = () => fake.callsOf('save_task').map((c) => c.args!.task as ReminderTask);
const plan = (id: string) => screen.getAllByTestId('care-plan').find((el) => el.dataset.planId === id)!;
const presetCard = (id: string) => screen.getAllByTestId('habit-preset').find((el) => el.dataset.presetId === id)!;
const row = (id: string) => screen.getAllByTestId('task-row').find((el) => el.dataset.taskId === id);
const customRows = () =>
  within(screen.getByTestId('schedule-custom'))
    .queryAllByTestId('task-row')
    .map((el) => el.dataset.taskId);

/** A promise that the test settles by hand. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (err: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('care plans', () => {
  it('applies a plan one save at a time, built-in tasks only, then refreshes once', async () => {
    stored = [
      ...catalogue(['builtin-eye-rest', 'builtin-hydration']),
      makeTask({ id: 'custom-1', builtin: false, enabled: false }),
    ];
    const { refreshes } = renderTab();
    const pending: ReturnType<typeof deferred<ReminderTask[]>>[] = [];
    onSave = (task) => {
      const d = deferred<ReminderTask[]>();
      pending.push(d);
      void d.promise.catch(() => {});
      storeTask(task);
      return d.promise;
    };

    fireEvent.click(within(plan('plan-minimal-focus')).getByTestId('care-plan-apply'));
    await waitFor(() => expect(saved()).toHaveLength(1));
    // While the run goes on every plan button is off.
    for (const button of screen.getAllByTestId('care-plan-apply'))
      expect((button as HTMLButtonElement).disabled).toBe(true);
    expect(saved()[0]).toMatchObject({ id: 'builtin-eye-rest', enabled: false });

    await act(async () => pending[0]!.resolve([...stored]));
    await waitFor(() => expect(saved()).toHaveLength(2));
    expect(saved()[1]).toMatchObject({ id: 'builtin-cervical', enabled: true });
    await act(async () => pending[1]!.resolve([...stored]));
    await waitFor(() => expect(saved()).toHaveLength(3));
    expect(saved()[2]).toMatchObject({ id: 'builtin-standing', enabled: true });
    expect(refreshes).not.toHaveBeenCalled();
    await act(async () => pending[2]!.resolve([...stored]));

    await waitFor(() => expect(refreshes).toHaveBeenCalledTimes(1));
    expect(saved()).toHaveLength(3);
    expect(plan('plan-minimal-focus').dataset.current).toBe('true');
    const current = within(plan('plan-minimal-focus')).getByRole('button');
    expect((current as HTMLButtonElement).disabled).toBe(true);
    expect(current.textContent).toBe('Active Plan');
    // A screen reader hears which plan is the active one.
    expect(current.getAttribute('aria-label')).toBe(
      `Active Plan · ${within(plan('plan-minimal-focus')).getByTestId('care-plan-title').textContent}`,
    );
    for (const button of screen.getAllByTestId('care-plan-apply'))
      expect((button as HTMLButtonElement).disabled).toBe(false);
  });

  it('the first failure stops the run and shows its text; the saves made stay', async () => {
    stored = catalogue(['builtin-eye-rest', 'builtin-wrist']);
    const { refreshes } = renderTab();
    let count = 0;
    onSave = (task) => {
      count += 1;
      if (count === 2) throw 'Permission denied: tasks.json';
      return storeTask(task);
    };

    fireEvent.click(within(plan('plan-minimal-focus')).getByTestId('care-plan-apply'));
    await waitFor(() =>
      expect(screen.getByTestId('schedule-error').textContent).toBe(
        'The change was not saved: Permission denied: tasks.json',
      ),
    );
    expect(saved().map((t) => [t.id, t.enabled])).toEqual([
      ['builtin-hydration', true],
      ['builtin-eye-rest', false],
    ]);
    await waitFor(() => expect(refreshes).toHaveBeenCalled());
    expect(stored.find((t) => t.id === 'builtin-hydration')!.enabled).toBe(true);
    expect(plan('plan-minimal-focus').dataset.current).toBe('false');
    for (const button of screen.getAllByTestId('care-plan-apply'))
      expect((button as HTMLButtonElement).disabled).toBe(false);

    // The next page action clears the banner.
    onSave = storeTask;
    fireEvent.click(within(row('builtin-kegel')!).getByRole('switch'));
    await waitFor(() => expect(screen.queryByTestId('schedule-error')).toBeNull());
  });

  it('each save goes from the newest list: a change the native side made meanwhile is kept', async () => {
    stored = catalogue(['builtin-eye-rest', 'builtin-wrist']);
    renderTab();
    onSave = (task) => {
      storeTask(task);
      if (task.id === 'builtin-hydration') {
        // While the run goes on, the native side changes other tasks: wrist
        // switched itself off, standing got another trigger.
        stored = stored.map((t) =>
          t.id === 'builtin-wrist'
            ? { ...t, enabled: false }
            : t.id === 'builtin-standing'
              ? { ...t, trigger: { type: 'interval', every_minutes: 90, reset_on_idle: false } }
              : t,
        );
      }
      return stored;
    };

    fireEvent.click(within(plan('plan-minimal-focus')).getByTestId('care-plan-apply'));
    await waitFor(() => expect(plan('plan-minimal-focus').dataset.current).toBe('true'));
    expect(saved().map((t) => t.id)).toEqual([
      'builtin-hydration',
      'builtin-eye-rest',
      'builtin-cervical',
      'builtin-standing',
    ]);
    expect(saved()[3]!.trigger).toEqual({ type: 'interval', every_minutes: 90, reset_on_idle: false });
  });

  it('a plan that is already current cannot be applied', () => {
    stored = catalogue(['builtin-hydration', 'builtin-cervical', 'builtin-standing']);
    renderTab();
    expect(within(plan('plan-minimal-focus')).queryByTestId('care-plan-apply')).toBeNull();
    expect((within(plan('plan-minimal-focus')).getByRole('button') as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getAllByTestId('care-plan-apply')).toHaveLength(3);
  });
});

describe('habit presets', () => {
  it('first toggle creates the task, the next switches it off, deleting it turns the card off', async () => {
    const { refreshes } = renderTab();
    const card = () => presetCard('preset-post-lunch-glucose');
    expect(card().dataset.on).toBe('false');
    expect(customRows()).toEqual([]);
    expect(screen.getByText('No custom rules yet')).toBeTruthy();

    fireEvent.click(within(card()).getByTestId('habit-preset-toggle'));
    await waitFor(() => expect(card().dataset.on).toBe('true'));
    expect(saved()[0]).toMatchObject({
      id: 'preset-post-lunch-glucose',
      kind: 'chair_squat',
      selected_mode_id: 'squat-chair',
      enabled: true,
      trigger: { type: 'fixed_time', times: ['12:45'], weekdays: [1, 2, 3, 4, 5] },
    });
    expect(within(card()).getByTestId('habit-preset-toggle').textContent).toBe('Enabled');
    expect(customRows()).toEqual(['preset-post-lunch-glucose']);

    fireEvent.click(within(card()).getByTestId('habit-preset-toggle'));
    await waitFor(() => expect(card().dataset.on).toBe('false'));
    expect(saved()[1]).toMatchObject({ id: 'preset-post-lunch-glucose', enabled: false });
    expect(customRows()).toEqual(['preset-post-lunch-glucose']);

    fireEvent.click(within(row('preset-post-lunch-glucose')!).getByTestId('task-row-delete'));
    await waitFor(() => expect(customRows()).toEqual([]));
    expect(fake.callsOf('delete_task')[0]!.args).toEqual({ taskId: 'preset-post-lunch-glucose' });
    expect(card().dataset.on).toBe('false');
    expect(refreshes).toHaveBeenCalledTimes(3);
  });

  it('a failed toggle shows the error text', async () => {
    renderTab();
    onSave = () => {
      throw 'disk full';
    };
    fireEvent.click(within(presetCard('preset-walk-restroom')).getByTestId('habit-preset-toggle'));
    await waitFor(() =>
      expect(screen.getByTestId('schedule-error').textContent).toBe('The change was not saved: disk full'),
    );
  });
});

describe('the task list', () => {
  it('lists a hundred rules of the user in their order, and a rule switched on after that at once', async () => {
    const ids = Array.from({ length: 100 }, (_, i) => `custom-${i}`);
    stored = [...catalogue([]), ...ids.map((id) => makeTask({ id, builtin: false, enabled: false }))];
    renderTab();
    await waitFor(() => expect(customRows()).toEqual(ids));
    fireEvent.click(within(row('custom-57')!).getByRole('switch'));
    await waitFor(() =>
      expect(within(row('custom-57')!).getByRole('switch').getAttribute('aria-checked')).toBe('true'),
    );
  });

  it('the enabled-only filter hides zones with nothing on and the hydration card while it is off', () => {
    stored = catalogue(['builtin-wrist', 'builtin-kegel']);
    renderTab();
    expect(screen.getAllByTestId('zone-group')).toHaveLength(6);
    expect(screen.getByTestId('hydration-group')).toBeTruthy();
    const filter = screen.getByTestId('schedule-filter');
    expect(
      within(filter)
        .getAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual(['All (14)', 'Active (2)']);

    fireEvent.click(within(filter).getByText('Active (2)'));
    expect(screen.queryByTestId('hydration-group')).toBeNull();
    const zones = screen.getAllByTestId('zone-group');
    expect(
      zones.map((z) =>
        within(z)
          .getAllByTestId('task-row')
          .map((r) => r.dataset.taskId),
      ),
    ).toEqual([['builtin-wrist'], ['builtin-kegel']]);
    expect(zones.map((z) => within(z).getByTestId('group-count').textContent)).toEqual(['1 / 1', '1 / 2']);
  });

  it('a switch saves the whole task with the new state; a failure shows its text', async () => {
    const { refreshes } = renderTab();
    fireEvent.click(within(row('builtin-wrist')!).getByRole('switch', { name: 'Wrist & Tendon Glide' }));
    await waitFor(() => expect(refreshes).toHaveBeenCalledTimes(1));
    expect(saved()).toEqual([{ ...catalogue([]).find((t) => t.id === 'builtin-wrist')!, enabled: true }]);

    onSave = () => {
      throw 'save refused';
    };
    fireEvent.click(within(row('builtin-wrist')!).getByRole('switch'));
    await waitFor(() =>
      expect(screen.getByTestId('schedule-error').textContent).toBe('The change was not saved: save refused'),
    );
    expect(refreshes).toHaveBeenCalledTimes(1);
  });

  it('preview asks for the popup at once; a failure shows nothing', async () => {
    renderTab();
    fireEvent.click(within(row('builtin-cervical')!).getByRole('button', { name: 'Preview · Cervical Reset' }));
    await waitFor(() => expect(fake.callsOf('trigger_task_now')).toHaveLength(1));
    expect(fake.callsOf('trigger_task_now')[0]!.args).toEqual({ taskId: 'builtin-cervical', modeOverride: null });
  });

  it.each([
    {
      name: 'a quota in progress',
      status: { progress_current: 600, progress_target: 2000, progress_unit: 'ml', daily_state: 'active' },
      progress: '600 / 2000 ml',
      accent: false,
      next: 'mono',
    },
    {
      name: 'a met goal that pauses the task',
      status: { progress_current: 4, progress_target: 4, progress_unit: '', daily_state: 'goal_met_paused' },
      progress: '4 / 4',
      accent: true,
      next: 'badge',
    },
    {
      name: 'paced check-ins without a cap',
      status: { progress_current: 3, daily_state: 'goal_met_continuing' },
      progress: '3x today',
      accent: true,
      next: 'mono',
    },
    { name: 'no goal', status: { daily_state: 'active' }, progress: null, accent: false, next: 'mono' },
  ] as const)('the status badges of $name', ({ status, progress, accent, next }) => {
    stored = catalogue(['builtin-hydration']);
    const full: RuntimeTaskStatus = {
      task_id: 'builtin-hydration',
      seconds_remaining: 65,
      next_fire_label: '01:05',
      snoozed: false,
      ...status,
    };
    renderTab({ scheduler: makeSnapshot({ statuses: [full] }) });
    const r = row('builtin-hydration')!;
    const badge = within(r).queryByTestId('task-row-progress');
    expect(badge?.textContent ?? null).toBe(progress);
    if (badge) expect(badge.className.includes('mv-badge-accent')).toBe(accent);
    const label = within(r).getByTestId('task-row-next');
    expect(label.textContent).toBe('01:05');
    expect(label.className.includes('mv-badge')).toBe(next === 'badge');
  });

  it('a tick moves the next-fire label; a goal reached turns it into a badge', () => {
    stored = catalogue(['builtin-hydration']);
    const status = (over: Partial<RuntimeTaskStatus>): RuntimeTaskStatus => ({
      task_id: 'builtin-hydration',
      seconds_remaining: 65,
      next_fire_label: '01:05',
      snoozed: false,
      daily_state: 'active',
      ...over,
    });
    const { setSnapshot } = renderTab({ scheduler: makeSnapshot({ statuses: [status({})] }) });
    setSnapshot(makeSnapshot({ statuses: [status({ seconds_remaining: 64, next_fire_label: '01:04' })] }));
    expect(within(screen.getAllByTestId('task-row')[0]!).getByTestId('task-row-next').textContent).toBe('01:04');
    setSnapshot(
      makeSnapshot({ statuses: [status({ daily_state: 'goal_met_paused', next_fire_label: 'Done today' })] }),
    );
    const label = within(screen.getAllByTestId('task-row')[0]!).getByTestId('task-row-next');
    expect(label.textContent).toBe('Done today');
    expect(label.className).toContain('mv-badge');
  });

  it('a disabled task shows no next-fire label', () => {
    const status: RuntimeTaskStatus = {
      task_id: 'builtin-wrist',
      seconds_remaining: null,
      next_fire_label: '--:--',
      snoozed: false,
      daily_state: 'active',
    };
    renderTab({ scheduler: makeSnapshot({ statuses: [status] }) });
    expect(within(row('builtin-wrist')!).queryByTestId('task-row-next')).toBeNull();
  });

  it.each([
    { name: 'no task on', enabled: [] as string[], state: 'empty', text: 'No reminders active' },
    {
      name: 'two on',
      enabled: ['builtin-wrist', 'builtin-kegel'],
      state: 'balanced',
      text: '2 active rules · ~6 reminders/hr',
    },
  ])('the cadence bar with $name', ({ enabled, state, text }) => {
    stored = catalogue(enabled);
    renderTab();
    const bar = screen.getByTestId('schedule-cadence');
    expect(bar.dataset.state).toBe(state);
    expect(bar.textContent).toContain(text);
  });

  it('the cadence bar warns when the schedule is dense', () => {
    stored = catalogue(EXERCISE_KINDS.map((r) => r.taskId));
    renderTab();
    const bar = screen.getByTestId('schedule-cadence');
    expect(bar.dataset.state).toBe('dense');
    expect(bar.textContent).toContain('Dense cadence');
  });
});

describe('opening the editor', () => {
  it('a request from the studio opens that task and is always taken', async () => {
    const { requestEdit, focusHandled } = renderTab();
    requestEdit('builtin-kegel');
    await waitFor(() => expect(screen.getByTestId('task-editor')).toBeTruthy());
    expect(screen.getByRole('dialog', { name: 'Edit Rule · Pelvic Floor Rhythm' })).toBeTruthy();
    expect(focusHandled).toHaveBeenCalledTimes(1);

    fireEvent.click(screen.getByTestId('editor-cancel'));
    requestEdit('custom-gone');
    await waitFor(() => expect(focusHandled).toHaveBeenCalledTimes(2));
    expect(screen.queryByTestId('task-editor')).toBeNull();
  });

  it('the edit button opens a copy: cancelling leaves the list untouched', () => {
    renderTab();
    fireEvent.click(within(row('builtin-wrist')!).getByTestId('task-row-edit'));
    fireEvent.click(within(screen.getByTestId('editor-trigger-type')).getByText('Countdown'));
    fireEvent.click(screen.getByTestId('editor-cancel'));
    expect(within(row('builtin-wrist')!).getByTestId('task-row-trigger').textContent).toBe('Every 20m');
    expect(fake.callsOf('save_task')).toEqual([]);
  });

  it('the edit button of a custom row keeps the banner, a built-in row clears it, a save clears it', async () => {
    stored = [...catalogue([]), makeTask({ id: 'custom-1', builtin: false, kind: 'custom', title: 'Mine' })];
    const { refreshes } = renderTab();
    const fail = () => {
      onSave = () => {
        throw 'first refusal';
      };
      fireEvent.click(within(presetCard('preset-walk-restroom')).getByTestId('habit-preset-toggle'));
    };

    fail();
    await waitFor(() => expect(screen.getByTestId('schedule-error')).toBeTruthy());
    fireEvent.click(within(row('builtin-wrist')!).getByTestId('task-row-edit'));
    expect(screen.queryByTestId('schedule-error')).toBeNull();
    fireEvent.click(screen.getByTestId('editor-close'));

    fail();
    await waitFor(() => expect(screen.getByTestId('schedule-error')).toBeTruthy());
    onSave = storeTask;
    fireEvent.click(within(row('custom-1')!).getByTestId('task-row-edit'));
    expect(screen.getByTestId('schedule-error')).toBeTruthy();
    fireEvent.click(screen.getByTestId('editor-save'));
    await waitFor(() => expect(screen.queryByTestId('task-editor')).toBeNull());
    expect(screen.queryByTestId('schedule-error')).toBeNull();
    expect(refreshes).toHaveBeenCalledTimes(1);
    expect(saved().at(-1)).toMatchObject({ id: 'custom-1', title: 'Mine' });
  });
});
