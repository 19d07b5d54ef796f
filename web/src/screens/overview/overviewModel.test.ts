import { describe, expect, it } from 'vitest';
import { DICTIONARY_EN, DICTIONARY_ZH_CN } from '../../i18n';
import type { DailyGoalSpec, RuntimeTaskStatus } from '../../ipc/records';
import { makeSnapshot, makeStats, makeTask } from '../../test/testFixtures';
import { goalBadge, nextTask, quickLogLabel, waterFigures, zoneCoverage } from './overviewModel';

const status = (task_id: string, seconds_remaining: number | null): RuntimeTaskStatus => ({
  task_id,
  seconds_remaining,
  next_fire_label: '10:00',
  snoozed: false,
  daily_state: 'active',
});

describe('the next reminder', () => {
  const tasks = [
    makeTask({ id: 'a', enabled: true }),
    makeTask({ id: 'b', enabled: false }),
    makeTask({ id: 'c', enabled: true }),
    makeTask({ id: 'd', enabled: true }),
  ];

  it.each([
    {
      name: 'the smallest remaining time',
      statuses: [status('a', 300), status('c', 120), status('d', 240)],
      next: 'c',
    },
    {
      name: 'on a tie the earlier in the list',
      statuses: [status('d', 60), status('a', 60), status('c', 60)],
      next: 'a',
    },
    { name: 'never a disabled task', statuses: [status('b', 1), status('d', 90)], next: 'd' },
    { name: 'not a task without a remaining time', statuses: [status('a', null), status('c', 500)], next: 'c' },
    { name: 'none without any status', statuses: [], next: null },
  ])('is $name', ({ statuses, next }) => {
    expect(nextTask(tasks, makeSnapshot({ statuses }))?.id ?? null).toBe(next);
  });
});

type QuotaGoal = Extract<DailyGoalSpec, { mode: 'quota' }>;

const quota = (unit: string, quick_steps: number[] = [], target = 2000): QuotaGoal => ({
  mode: 'quota',
  target,
  unit,
  default_step: 250,
  quick_steps,
  stop_when_met: true,
  reset_timer_on_log: false,
});

describe('the water figures', () => {
  const today = makeStats('2026-12-17', { water_ml: 900 });

  it.each([
    {
      name: 'a quota in cups with quick steps logs cups',
      goal: quota(' cups ', [1, 2], 8),
      progress: 3,
      expected: { unit: 'cups', countsMl: false, current: 3, target: 8, percent: 38, quickAmounts: [1, 2] },
    },
    {
      name: 'a quota in cups without quick steps offers 150 and 250',
      goal: quota('cups', [], 8),
      progress: undefined,
      expected: { unit: 'cups', countsMl: false, current: 0, target: 8, percent: 0, quickAmounts: [150, 250] },
    },
    {
      name: 'a quota in 毫升 counts millilitres and falls back to the water logged',
      goal: quota('毫升', [200, 300, 400, 500], 1800),
      progress: undefined,
      expected: { unit: 'ml', countsMl: true, current: 900, target: 1800, percent: 50, quickAmounts: [200, 300, 400] },
    },
    {
      name: 'a quota with no unit is in ml, its progress from the status',
      goal: quota('  ', [], 1000),
      progress: 1500,
      expected: { unit: 'ml', countsMl: true, current: 1500, target: 1000, percent: 100, quickAmounts: [150, 250] },
    },
    {
      name: 'no goal: the water logged against the daily goal',
      goal: null,
      progress: 7,
      expected: { unit: 'ml', countsMl: true, current: 900, target: 2500, percent: 36, quickAmounts: [150, 250] },
    },
  ])('$name', ({ goal, progress, expected }) => {
    expect(waterFigures(goal, { progress_current: progress }, today, 2500)).toEqual({ kind: 'quota', ...expected });
  });

  it.each([
    [20, { kind: 'paced', current: 4, targetCount: 20 }],
    [16, { kind: 'paced', current: 4, targetCount: 16 }],
    [null, { kind: 'paced', current: 4, targetCount: null }],
  ])('a paced goal with a target count of %s', (target_count, expected) => {
    const goal: DailyGoalSpec = { mode: 'paced', target_count, stop_when_met: true, reset_timer_on_log: false };
    expect(waterFigures(goal, { progress_current: 4 }, today, 2000)).toEqual(expected);
  });
});

describe('body coverage', () => {
  it('counts each zone from its kinds, the zones cared for and all sets', () => {
    const coverage = zoneCoverage(
      makeStats('2026-12-17', { eye_rest_count: 2, micro_check_count: 1, wrist_count: 4, custom_count: 9 }),
    );
    expect(coverage.zones.map((z) => [z.zone.id, z.count])).toEqual([
      ['neck_back', 0],
      ['wrist_hand', 4],
      ['lumbar_hip', 0],
      ['legs_energy', 0],
      ['eyes', 3],
      ['core_breath', 0],
    ]);
    expect([coverage.cared, coverage.total]).toEqual([2, 7]);
  });
});

describe('queue badges', () => {
  it.each([
    {
      given: { progress_current: 3, progress_target: 8, progress_unit: ' cups ', daily_state: 'active' },
      text: '3 / 8 cups',
      met: false,
    },
    {
      given: { progress_current: 8, progress_target: 8, progress_unit: '', daily_state: 'goal_met_paused' },
      text: '8 / 8',
      met: true,
    },
    { given: { progress_current: 5, daily_state: 'goal_met_continuing' }, text: '5x today', met: true },
  ] as const)('$given.progress_current reads $text', ({ given, text, met }) => {
    expect(goalBadge(given, DICTIONARY_EN)).toEqual({ text, met });
  });

  it('none without progress; the unlimited badge speaks the language', () => {
    const none = { daily_state: 'active' } as const;
    expect(goalBadge(none, DICTIONARY_EN)).toBeNull();
    expect(goalBadge({ ...none, progress_current: 2 }, DICTIONARY_ZH_CN)?.text).toBe('今日 2 次');
  });

  it.each([
    ['a quota', makeTask({ kind: 'kegel', daily_goal: quota(' reps ', [], 30) }), '+250 reps'],
    ['a quota without unit', makeTask({ kind: 'kegel', daily_goal: { ...quota(''), default_step: 5 } }), '+5'],
    [
      'a paced goal',
      makeTask({ kind: 'standing', daily_goal: { mode: 'paced', stop_when_met: false, reset_timer_on_log: false } }),
      '+1',
    ],
    ['water', makeTask({ kind: 'hydration', daily_goal: quota('ml') }), null],
    ['no goal', makeTask({ kind: 'kegel' }), null],
  ])('the quick-log button of %s reads %s', (_name, task, label) => {
    expect(quickLogLabel(task)).toBe(label);
  });
});
