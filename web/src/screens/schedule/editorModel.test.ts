import { describe, expect, it } from 'vitest';
import type { MediaAsset, ReminderTask } from '../../ipc/records';
import { makeTask } from '../../test/testFixtures';
import {
  entryValue,
  goalDefaults,
  newRuleTemplate,
  parseQuickSteps,
  saveRefusal,
  taskToSave,
  trainingOf,
  withAssetMoved,
  withAssetRemoved,
  withAssetsAdded,
  withDefaultStep,
  withGuided,
  withStepAdded,
  withTimeAdded,
  withTriggerType,
  withWeekdayToggled,
} from './editorModel';

const asset = (id: string, kind: MediaAsset['kind'] = 'image'): MediaAsset => ({
  id,
  kind,
  source: 'user_upload',
  local_rel_path: `user/${id}.png`,
  loop_playback: true,
  muted: true,
});

const hydration = (overrides: Partial<ReminderTask> = {}) =>
  makeTask({ id: 'builtin-hydration', kind: 'hydration', water_ml_step: 250, ...overrides });

describe('parseQuickSteps', () => {
  it.each([
    ['150，200 / 300, 400', 200, [150, 200, 300]],
    ['0, -5, abc', 7, [7]],
    ['200 200 250', 1, [200, 250]],
    ['2.9', 1, [2]],
    ['', 0, [1]],
    ['100000 100001', 1, [100000]],
    [' ,, 10//20\t30 ', 1, [10, 20, 30]],
    ['5，，6', 1, [5, 6]],
  ])('%j with fallback %d gives %j', (text, fallback, expected) => {
    expect(parseQuickSteps(text, fallback)).toEqual(expected);
  });
});

describe('the trigger choice', () => {
  const goal = goalDefaults(makeTask(), 'quota', 'en');

  it.each([
    ['interval', { type: 'interval', every_minutes: 45, reset_on_idle: true }],
    ['fixed_time', { type: 'fixed_time', times: ['10:30', '15:30'], weekdays: [1, 2, 3, 4, 5] }],
    ['countdown', { type: 'countdown', duration_minutes: 25 }],
  ] as const)('choosing %s starts from its defaults, also when it is the active type', (type, expected) => {
    const edited = makeTask({
      trigger:
        type === 'interval'
          ? { type, every_minutes: 5, reset_on_idle: false }
          : type === 'fixed_time'
            ? { type, times: ['08:00'], weekdays: [6] }
            : { type, duration_minutes: 3 },
      daily_goal: goal,
    });
    const next = withTriggerType(edited, type);
    expect(next.trigger).toEqual(expected);
    expect(next.daily_goal).toEqual(type === 'countdown' ? null : goal);
  });

  it.each([
    [[], '09:00', ['09:00']],
    [['10:30', '15:30'], '08:05', ['08:05', '10:30', '15:30']],
    [['10:30'], '10:30', ['10:30']],
    [['10:30'], '', ['10:30']],
  ])('adding to %j the time %j gives %j', (times, time, expected) => {
    expect(withTimeAdded(times, time)).toEqual(expected);
  });

  it.each([
    [[1, 2, 3], 2, [1, 3]],
    [[1, 3], 2, [1, 2, 3]],
    [[5], 7, [5, 7]],
    [[4], 4, [4]],
  ])('toggling in %j the day %d gives %j', (days, day, expected) => {
    expect(withWeekdayToggled(days, day)).toEqual(expected);
  });

  it.each([
    ['', true, 1],
    ['0', true, 1],
    ['0', false, 0],
    ['500', true, 500],
    ['2.5', true, 2.5],
  ])('the entry %j (zero is one: %s) stands for %d', (text, zeroIsOne, expected) => {
    expect(entryValue(text, zeroIsOne)).toBe(expected);
  });
});

describe('goal defaults', () => {
  const custom = newRuleTemplate();
  const preset = makeTask({ id: 'preset-sit-stand-desk', builtin: false, kind: 'custom' });
  it.each([
    [
      'hydration',
      hydration(),
      'en',
      { target: 2000, unit: 'ml', default_step: 250, quick_steps: [150, 200, 300], ledger_key: 'hydration' },
    ],
    [
      'hydration without a step',
      hydration({ water_ml_step: null }),
      'zh-CN',
      { target: 2000, unit: 'ml', default_step: 200 },
    ],
    ['a built-in task', makeTask(), 'en', { target: 4, unit: 'sets', default_step: 1, quick_steps: [1, 2] }],
    ['a built-in task', makeTask(), 'zh-CN', { target: 4, unit: '组' }],
    ['a custom rule', custom, 'en', { target: 30, unit: 'reps', default_step: 10, quick_steps: [10, 15, 20] }],
    ['a preset task', preset, 'zh-CN', { target: 30, unit: '个' }],
  ] as const)('a quota of %s in %s', (_name, task, locale, expected) => {
    const goal = goalDefaults(task, 'quota', locale);
    expect(goal).toMatchObject({ mode: 'quota', stop_when_met: true, reset_timer_on_log: true, ...expected });
    if (task.kind !== 'hydration') expect(goal).not.toHaveProperty('ledger_key');
  });

  it.each([
    ['hydration', hydration(), { target_count: null, ledger_key: 'hydration' }],
    ['another task', makeTask(), { target_count: 4 }],
  ])('paced check-ins of %s', (_name, task, expected) => {
    expect(goalDefaults(task, 'paced', 'en')).toMatchObject({
      mode: 'paced',
      stop_when_met: true,
      reset_timer_on_log: true,
      ...expected,
    });
  });

  it('no goal', () => {
    expect(goalDefaults(makeTask(), 'none', 'en')).toBeNull();
  });

  it.each([
    ['ml', 300],
    [' ML ', 300],
    ['毫升', 300],
    ['cups', 250],
  ])('a new step with the unit %j: the sip size becomes %d', (unit, sip) => {
    const task = hydration({ daily_goal: { ...goalDefaults(hydration(), 'quota', 'en')!, unit } as never });
    const next = withDefaultStep(task, 300, '100, 0, 500');
    expect(next.water_ml_step).toBe(sip);
    expect(next.daily_goal).toMatchObject({ default_step: 300, quick_steps: [100, 500] });
  });

  it('a new step recomputes empty quick steps from the step', () => {
    const task = makeTask({ daily_goal: goalDefaults(makeTask(), 'quota', 'en') });
    expect(withDefaultStep(task, 3, '').daily_goal).toMatchObject({ default_step: 3, quick_steps: [3] });
    expect(withDefaultStep(task, 3, '').water_ml_step).toBeNull();
  });
});

describe('custom training', () => {
  it('a task without training reads as media only', () => {
    expect(trainingOf(newRuleTemplate())).toEqual({ mode: 'display_only', media_assets: [], cycles: 1, phases: [] });
  });

  it('adds imported assets once each', () => {
    const task = withAssetsAdded(newRuleTemplate(), [asset('a'), asset('b')]);
    const again = withAssetsAdded(task, [asset('b'), asset('c', 'video')]);
    expect(trainingOf(again).media_assets.map((a) => a.id)).toEqual(['a', 'b', 'c']);
  });

  it('removing an asset points its steps back at the primary medium', () => {
    let task = withAssetsAdded(newRuleTemplate(), [asset('a'), asset('b')]);
    task = withGuided(task, true, 1000, 'Stretch');
    task = withStepAdded(task, 2000, (n) => `Step ${n}`);
    const [first, second] = trainingOf(task).phases;
    task = {
      ...task,
      custom_training: {
        ...trainingOf(task),
        phases: [
          { ...first!, media_id: 'b' },
          { ...second!, media_id: 'a' },
        ],
      },
    };
    const after = trainingOf(withAssetRemoved(task, 'b'));
    expect(after.media_assets.map((a) => a.id)).toEqual(['a']);
    expect(after.phases.map((p) => p.media_id)).toEqual([null, 'a']);
  });

  it.each([
    [0, 1, ['b', 'a', 'c']],
    [2, -1, ['a', 'c', 'b']],
    [0, -1, ['a', 'b', 'c']],
    [2, 1, ['a', 'b', 'c']],
  ] as const)('moving the asset at %d by %d gives %j', (index, delta, expected) => {
    const task = withAssetsAdded(newRuleTemplate(), [asset('a'), asset('b'), asset('c')]);
    expect(trainingOf(withAssetMoved(task, index, delta)).media_assets.map((a) => a.id)).toEqual(expected);
  });

  it('turning guided steps on makes a first step; off keeps the steps', () => {
    const on = withGuided({ ...newRuleTemplate(), custom_training: null }, true, 1234, 'Stretch');
    expect(trainingOf(on)).toEqual({
      mode: 'guided',
      media_assets: [],
      cycles: 1,
      phases: [{ id: 'phase-1234', label: 'Stretch', hint: '', duration_secs: 30, cue: 'focus', media_id: null }],
    });
    const more = withStepAdded(on, 5678, (n) => `Step ${n}`);
    expect(trainingOf(more).phases[1]).toEqual({
      id: 'phase-5678-2',
      label: 'Step 2',
      hint: '',
      duration_secs: 20,
      cue: 'focus',
      media_id: null,
    });
    const off = withGuided(more, false, 9999, 'ignored');
    expect(trainingOf(off)).toMatchObject({ mode: 'display_only', phases: trainingOf(more).phases });
    // Back on: the kept steps come back, no new first step.
    expect(trainingOf(withGuided(off, true, 1, 'x')).phases).toHaveLength(2);
  });

  it('turning guided steps on lifts cycles of 0 to 1', () => {
    const task = {
      ...newRuleTemplate(),
      custom_training: { mode: 'display_only', media_assets: [], cycles: 0, phases: [] },
    } as ReminderTask;
    expect(trainingOf(withGuided(task, true, 1, 'A')).cycles).toBe(1);
  });
});

describe('saving', () => {
  it.each([
    [{ title: '   ' }, 'Title is required'],
    [{ title: ' Stand up ' }, null],
    [{ id: 'preset-walk-restroom', title: '' }, null],
  ])('a custom rule %o is refused with %j', (overrides, expected) => {
    expect(saveRefusal({ ...newRuleTemplate(), ...overrides }, 'Title is required')).toBe(expected);
  });

  it('a built-in task needs no title', () => {
    expect(saveRefusal(makeTask({ title: '' }), 'Title is required')).toBeNull();
  });

  it.each([
    [' Stand up ', '  ', { title: 'Stand up', subtitle: 'Take a brief pause and reset' }],
    ['Vitamins', ' with water ', { title: 'Vitamins', subtitle: 'with water' }],
  ])('sends %j / %j as %o', (title, subtitle, expected) => {
    const sent = taskToSave({ ...newRuleTemplate(), title, subtitle }, 'Take a brief pause and reset');
    expect(sent).toEqual({ ...newRuleTemplate(), ...expected });
  });
});
