import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Locale } from '../../i18n';
import type { DailyGoalSpec, ReminderTask } from '../../ipc/records';
import { installFakeBridge, type FakeBridge } from '../../test/testBridge';
import { testFeed } from '../../test/testFeed';
import { makeSettings, makeSnapshot, makeStats, makeTask } from '../../test/testFixtures';
import { OverviewTab } from './OverviewTab';

// Counts how often each pictogram is drawn, by its size: the next reminder's
// is 24, the zone cards' 16, the queue rows' 17.
const iconRenders = vi.hoisted(() => new Map<number, number>());
vi.mock('../../design', async (importOriginal) => {
  const design = await importOriginal<typeof import('../../design')>();
  return {
    ...design,
    KindIcon: (props: Parameters<typeof design.KindIcon>[0]) => {
      const size = props.size ?? 20;
      iconRenders.set(size, (iconRenders.get(size) ?? 0) + 1);
      return design.KindIcon(props);
    },
  };
});

let fake: FakeBridge;

beforeEach(() => {
  fake = installFakeBridge();
  fake.onInvoke((cmd, args) => {
    if (cmd === 'update_settings') return args!.newSettings;
    return null;
  });
  iconRenders.clear();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
});

const eyeRest = makeTask({ id: 'builtin-eye-rest', kind: 'eye_rest', enabled: true });
const wrist = makeTask({
  id: 'builtin-wrist',
  kind: 'wrist',
  enabled: true,
  trigger: { type: 'interval', every_minutes: 45, reset_on_idle: true },
});

function hydrationTask(goal: DailyGoalSpec | null): ReminderTask {
  return makeTask({ id: 'builtin-hydration', kind: 'hydration', enabled: true, daily_goal: goal });
}

function renderTab({
  locale = 'en' as Locale,
  tasks = [eyeRest, wrist] as ReminderTask[],
  scheduler = makeSnapshot(),
  settings = makeSettings({ language: locale }),
  todayStats = makeStats('2026-12-17'),
} = {}) {
  const onRefresh = vi.fn(() => Promise.resolve());
  const onSwitchTab = vi.fn();
  const onOpenKind = vi.fn();
  const props = { locale, settings, tasks, todayStats, onRefresh, onSwitchTab, onOpenKind };
  const { Live, tick } = testFeed(scheduler);
  render(
    <Live>
      <OverviewTab {...props} />
    </Live>,
  );
  return { onRefresh, onSwitchTab, onOpenKind, tick };
}

const commands = () => fake.calls.map((c) => [c.cmd, c.args]);

describe('the next reminder and the pause', () => {
  it('with no task on: no start button, the countdown of the snapshot, an empty queue', () => {
    renderTab({ tasks: [{ ...eyeRest, enabled: false }] });
    expect(screen.getByTestId('next-title').textContent).toBe('No active schedules');
    expect(screen.queryByTestId('next-start')).toBeNull();
    expect(screen.getByTestId('next-countdown').textContent).toBe('--:--');
    expect(screen.getByTestId('queue-empty').textContent).toBe('No active schedules');
  });

  it('shows the soonest task with its countdown; start triggers it and nothing else', async () => {
    const { onRefresh } = renderTab({
      scheduler: makeSnapshot({
        nearest_seconds: 245,
        statuses: [
          {
            task_id: 'builtin-eye-rest',
            seconds_remaining: 900,
            next_fire_label: '10:15',
            snoozed: false,
            daily_state: 'active',
          },
          {
            task_id: 'builtin-wrist',
            seconds_remaining: 245,
            next_fire_label: '10:04',
            snoozed: true,
            daily_state: 'active',
          },
        ],
      }),
    });
    expect(screen.getByTestId('next-title').textContent).toBe('Wrist & Tendon Glide');
    expect(screen.getByTestId('next-countdown').textContent).toBe('04:05');
    fireEvent.click(screen.getByTestId('next-start'));
    await act(async () => {});
    expect(commands()).toEqual([['trigger_task_now', { taskId: 'builtin-wrist', modeOverride: null }]]);
    expect(onRefresh).not.toHaveBeenCalled();
    const row = screen.getAllByTestId('queue-row')[1]!;
    expect(within(row).getByText('Snoozed')).toBeTruthy();
    expect(within(row).getByTestId('next-fire').textContent).toBe('10:04');
  });

  it.each([
    { button: 'pause-60', minutes: 60 },
    { button: 'pause-180', minutes: 180 },
  ])('$button pauses for $minutes minutes and reloads after the answer', async ({ button, minutes }) => {
    const { onRefresh } = renderTab();
    fireEvent.click(screen.getByTestId(button));
    await waitFor(() => expect(onRefresh).toHaveBeenCalledTimes(1));
    expect(commands()).toEqual([['set_dnd_minutes', { minutes }]]);
  });

  it('during a pause: resume instead of the pause buttons, the status in the warning colour', async () => {
    const { onRefresh } = renderTab({ scheduler: makeSnapshot({ dnd_remaining_secs: 1500 }) });
    expect(screen.queryByTestId('pause-30')).toBeNull();
    expect(screen.getByTestId('scheduler-status').dataset.state).toBe('paused');
    expect(screen.getByTestId('scheduler-status-text').textContent).toBe('Paused · 25:00');
    fireEvent.click(screen.getByTestId('resume-now'));
    await waitFor(() => expect(onRefresh).toHaveBeenCalled());
    expect(commands()).toEqual([['set_dnd_minutes', { minutes: null }]]);
  });

  it.each([
    [makeSnapshot({ fullscreen_busy: true }), 'fullscreen', 'Fullscreen DND'],
    [makeSnapshot({ system_idle_secs: 42 }), 'active', 'Active · Idle 42s'],
  ])('the status line %#', (scheduler, state, text) => {
    renderTab({ scheduler });
    expect(screen.getByTestId('scheduler-status').dataset.state).toBe(state);
    expect(screen.getByTestId('scheduler-status-text').textContent).toBe(text);
  });

  it('the full-screen switch saves the whole settings with only that changed', async () => {
    const settings = makeSettings({ language: 'en', smart_fullscreen_dnd: true, idle_threshold_secs: 420 });
    const { onRefresh } = renderTab({ settings });
    fireEvent.click(within(screen.getByTestId('fullscreen-dnd')).getByRole('switch'));
    await waitFor(() => expect(onRefresh).toHaveBeenCalled());
    expect(commands()).toEqual([['update_settings', { newSettings: { ...settings, smart_fullscreen_dnd: false } }]]);
  });

  it('a failed command shows nothing and reloads nothing', async () => {
    fake.onInvoke(() => {
      throw 'scheduler busy';
    });
    const { onRefresh } = renderTab();
    fireEvent.click(screen.getByTestId('pause-30'));
    await act(async () => {});
    expect(fake.calls).toHaveLength(1);
    expect(onRefresh).not.toHaveBeenCalled();
  });
});

describe('the water card', () => {
  it.each([
    {
      name: 'a quota in cups logs goal progress',
      goal: {
        mode: 'quota',
        target: 8,
        unit: 'cups',
        default_step: 1,
        quick_steps: [1, 2],
        stop_when_met: true,
        reset_timer_on_log: false,
      } as DailyGoalSpec,
      labels: ['+1 cups', '+2 cups'],
      sent: ['quick_log_task_progress', { taskId: 'builtin-hydration', delta: 2 }],
    },
    {
      name: 'no goal logs millilitres',
      goal: null,
      labels: ['+150 ml', '+250 ml'],
      sent: ['quick_log_water', { ml: 250 }],
    },
  ])('$name', async ({ goal, labels, sent }) => {
    const { onRefresh } = renderTab({ tasks: [hydrationTask(goal)] });
    const buttons = screen.getAllByTestId('water-quick');
    expect(buttons.map((b) => b.textContent)).toEqual(labels);
    fireEvent.click(buttons[1]!);
    await waitFor(() => expect(onRefresh).toHaveBeenCalledTimes(1));
    expect(commands()).toEqual([sent]);
  });

  it.each([
    [16, 16, 0],
    [20, 0, 1],
  ])('a paced goal of %i check-ins: %i segments, %i bar', (target_count, segments, bars) => {
    const goal: DailyGoalSpec = { mode: 'paced', target_count, stop_when_met: true, reset_timer_on_log: false };
    renderTab({
      tasks: [hydrationTask(goal)],
      scheduler: makeSnapshot({
        statuses: [
          {
            task_id: 'builtin-hydration',
            seconds_remaining: null,
            next_fire_label: '明天',
            snoozed: false,
            daily_state: 'goal_met_paused',
            progress_current: target_count,
          },
        ],
      }),
    });
    const card = screen.getByTestId('water-card');
    expect(card.querySelectorAll('[data-testid="water-segments"] > span')).toHaveLength(segments);
    expect(within(card).queryAllByTestId('water-bar')).toHaveLength(bars);
    expect(within(card).getByText('Goal met · Paused until tomorrow')).toBeTruthy();
    expect(within(card).getByText('Done today')).toBeTruthy();
  });
});

describe('zones', () => {
  it('a zone card opens its exercise; its start button triggers the zone task', async () => {
    const { onOpenKind } = renderTab({
      todayStats: makeStats('2026-12-17', { calf_raise_count: 2, ankle_pump_count: 1 }),
    });
    const card = screen.getAllByTestId('zone-card').find((c) => c.dataset.zone === 'legs_energy')!;
    expect(within(card).getByText('3 sets')).toBeTruthy();
    fireEvent.click(within(card).getByRole('button', { name: 'Heavy Legs & Slump' }));
    expect(onOpenKind).toHaveBeenCalledWith('calf_raise');
    fireEvent.click(within(card).getByRole('button', { name: 'Start · Soleus Raise' }));
    await act(async () => {});
    expect(commands()).toEqual([['trigger_task_now', { taskId: 'builtin-calf-raise', modeOverride: null }]]);
    expect(screen.getByTestId('zones-cared').textContent).toBe('1 of 6 body areas cared for');
  });
});

describe('every second', () => {
  const label = (seconds: number) =>
    `${String(Math.floor(seconds / 60)).padStart(2, '0')}:${String(seconds % 60).padStart(2, '0')}`;
  const snapshot = (eye: number, wrist = eye + 60) =>
    makeSnapshot({
      nearest_seconds: Math.min(eye, wrist),
      system_idle_secs: 600 - eye,
      statuses: [
        {
          task_id: 'builtin-eye-rest',
          seconds_remaining: eye,
          next_fire_label: label(eye),
          snoozed: false,
          daily_state: 'active',
        },
        {
          task_id: 'builtin-wrist',
          seconds_remaining: wrist,
          next_fire_label: label(wrist),
          snoozed: false,
          daily_state: 'active',
        },
      ],
    });
  const labels = () => screen.getAllByTestId('next-fire').map((e) => e.textContent);

  it('a tick redraws the countdowns and the status line, and no card or row around them', () => {
    const { tick } = renderTab({ scheduler: snapshot(300) });
    expect([iconRenders.get(24), iconRenders.get(16), iconRenders.get(17)]).toEqual([1, 6, 2]);
    iconRenders.clear();
    tick(snapshot(299));
    tick(snapshot(298));
    expect(screen.getByTestId('next-countdown').textContent).toBe('04:58');
    expect(screen.getByTestId('scheduler-status-text').textContent).toBe('Active · Idle 302s');
    expect(labels()).toEqual(['04:58', '05:58']);
    expect(iconRenders.size).toBe(0);
  });

  it('a tick that changes what is laid out redraws it', () => {
    const { tick } = renderTab({ scheduler: snapshot(300) });
    expect(screen.getByTestId('next-title').textContent).toBe('20-20-20 Eye Rest');
    tick(snapshot(300, 200));
    expect(screen.getByTestId('next-title').textContent).toBe('Wrist & Tendon Glide');
    expect(screen.getByTestId('next-countdown').textContent).toBe('03:20');
    tick(makeSnapshot({ ...snapshot(300, 200), dnd_remaining_secs: 90 }));
    expect(screen.getByTestId('scheduler-status').dataset.state).toBe('paused');
    expect(screen.getByTestId('scheduler-status-text').textContent).toBe('Paused · 01:30');
  });
});

describe('in Chinese', () => {
  it('shows the Chinese texts and the zone titles of the locale', () => {
    renderTab({ locale: 'zh-CN' });
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('概览');
    expect(screen.getByRole('button', { name: '脖子肩膀僵' })).toBeTruthy();
    expect(screen.getByTestId('zones-cared').textContent).toBe('已照顾 0 / 6 个部位');
  });
});
