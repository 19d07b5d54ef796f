import { describe, expect, it } from 'vitest';
import { CARE_PLANS, EXERCISE_KINDS, presetsFor, type CarePlan } from '../../exercise';
import type { ReminderTask, TriggerConfig } from '../../ipc/records';
import { makeTask } from '../../test/testFixtures';
import { cadenceOf, isPlanCurrent, nextPlanSave, presetToggleTask, taskClass, zoneGroups } from './scheduleModel';

/** The built-in catalogue (hydration first, then the exercise kinds) with these ids on. */
function catalogue(enabled: readonly string[]): ReminderTask[] {
  const hydration = makeTask({
    id: 'builtin-hydration',
    kind: 'hydration',
    enabled: enabled.includes('builtin-hydration'),
  });
  return [
    hydration,
    ...EXERCISE_KINDS.map((row) => makeTask({ id: row.taskId, kind: row.kind, enabled: enabled.includes(row.taskId) })),
  ];
}

const plan = (id: string) => CARE_PLANS.find((p) => p.id === id) as CarePlan;
const minimal = plan('plan-minimal-focus'); // hydration, cervical, standing
const preset = (id: string, locale: 'en' | 'zh-CN' = 'en') => presetsFor(locale).find((p) => p.presetId === id)!;

const interval = (every_minutes: number): TriggerConfig => ({ type: 'interval', every_minutes, reset_on_idle: true });
const fixed = (...times: string[]): TriggerConfig => ({ type: 'fixed_time', times, weekdays: [1, 2, 3, 4, 5] });
const countdown: TriggerConfig = { type: 'countdown', duration_minutes: 25 };
const custom = (id: string, trigger: TriggerConfig, enabled = true) =>
  makeTask({ id, builtin: false, kind: 'custom', trigger, enabled });

describe('task classes', () => {
  it.each([
    [{ id: 'builtin-eye-rest', builtin: true }, 'builtin'],
    // The flag decides, not the id.
    [{ id: 'preset-sit-stand-desk', builtin: true }, 'builtin'],
    [{ id: 'preset-sit-stand-desk', builtin: false }, 'preset'],
    [{ id: 'custom-0a1b2c3d', builtin: false }, 'custom'],
    [{ id: '', builtin: false }, 'custom'],
    [{ id: 'presets', builtin: false }, 'custom'],
  ])('%o is %s', (task, expected) => {
    expect(taskClass(task)).toBe(expected);
  });
});

describe('the cadence bar', () => {
  it.each([
    {
      name: 'one interval of 45, two fixed times and a countdown: 60/45 + 2/8 + 0.25',
      tasks: [custom('a', interval(45)), custom('b', fixed('10:00', '15:00')), custom('c', countdown)],
      expected: { enabled: 3, perHour: 1.8, dense: false },
    },
    {
      name: 'disabled tasks count for nothing',
      tasks: [custom('a', interval(5), false), custom('b', interval(60))],
      expected: { enabled: 1, perHour: 1, dense: false },
    },
    {
      name: 'exactly 6.5 an hour is not yet dense',
      tasks: [custom('a', interval(10)), custom('b', countdown), custom('c', countdown)],
      expected: { enabled: 3, perHour: 6.5, dense: false },
    },
    {
      name: 'just above 6.5 is dense',
      tasks: [custom('a', interval(10)), custom('b', countdown), custom('c', countdown), custom('d', fixed('09:00'))],
      expected: { enabled: 4, perHour: 6.6, dense: true },
    },
    {
      name: 'built-in, preset and custom tasks all count',
      tasks: [
        makeTask({ trigger: interval(30) }),
        makeTask({ id: 'preset-walk-restroom', builtin: false, trigger: interval(60) }),
        custom('c', interval(60)),
      ],
      expected: { enabled: 3, perHour: 4, dense: false },
    },
    {
      name: 'nothing on',
      tasks: [custom('a', interval(45), false)],
      expected: { enabled: 0, perHour: 0, dense: false },
    },
  ])('$name', ({ tasks, expected }) => {
    expect(cadenceOf(tasks)).toEqual(expected);
  });
});

describe('the current care plan', () => {
  const builtinsOn = ['builtin-hydration', 'builtin-cervical', 'builtin-standing'];
  it.each([
    { name: 'exactly its tasks on', enabled: builtinsOn, current: true },
    { name: 'one of its tasks off', enabled: builtinsOn.slice(0, 2), current: false },
    { name: 'one more built-in task on', enabled: [...builtinsOn, 'builtin-wrist'], current: false },
    {
      name: 'as many tasks on, but another one',
      enabled: ['builtin-hydration', 'builtin-cervical', 'builtin-wrist'],
      current: false,
    },
  ])('$name: current is $current', ({ enabled, current }) => {
    expect(isPlanCurrent(minimal, catalogue(enabled))).toBe(current);
  });

  it('preset and custom tasks do not change which plan is current', () => {
    const tasks = [
      ...catalogue(builtinsOn),
      makeTask({ id: 'preset-sit-stand-desk', builtin: false, enabled: true }),
      custom('custom-1', interval(30)),
    ];
    expect(isPlanCurrent(minimal, tasks)).toBe(true);
  });
});

describe('the saves of a care plan', () => {
  /** Every save the plan makes, applying each to the list as the native side would. */
  function run(p: CarePlan, start: ReminderTask[]): string[] {
    let tasks = start;
    const saved: string[] = [];
    const done = new Set<string>();
    for (let next = nextPlanSave(p, tasks, done); next; next = nextPlanSave(p, tasks, done)) {
      done.add(next.id);
      saved.push(`${next.id}=${next.enabled ? 'on' : 'off'}`);
      tasks = tasks.map((t) => (t.id === next!.id ? next! : t));
    }
    return saved;
  }

  it('switches only the built-in tasks that differ, in list order', () => {
    const tasks = [
      ...catalogue(['builtin-hydration', 'builtin-eye-rest', 'builtin-wrist']),
      makeTask({ id: 'preset-walk-restroom', builtin: false, enabled: true }),
      custom('custom-1', interval(30), false),
    ];
    expect(run(minimal, tasks)).toEqual([
      'builtin-eye-rest=off',
      'builtin-cervical=on',
      'builtin-wrist=off',
      'builtin-standing=on',
    ]);
  });

  it('a current plan saves nothing', () => {
    expect(run(minimal, catalogue(['builtin-hydration', 'builtin-cervical', 'builtin-standing']))).toEqual([]);
  });

  it('saves the task as the list holds it now, with only the switch changed', () => {
    const changed = catalogue([]).map((t) =>
      t.id === 'builtin-cervical' ? { ...t, trigger: interval(17), sound: 'bowl' } : t,
    );
    expect(nextPlanSave(minimal, changed)).toEqual({ ...changed[0], enabled: true });
    const cervical = nextPlanSave(minimal, changed, new Set(['builtin-hydration']));
    expect(cervical).toMatchObject({ id: 'builtin-cervical', enabled: true, trigger: interval(17), sound: 'bowl' });
  });
});

describe('habit presets', () => {
  it('the first toggle of the post-lunch preset creates its task, on, at 12:45 on weekdays', () => {
    const p = preset('preset-post-lunch-glucose');
    const task = presetToggleTask(p, catalogue([]));
    expect(task).toEqual({
      id: 'preset-post-lunch-glucose',
      builtin: false,
      kind: 'chair_squat',
      title: 'Post-Meal Sit-to-Stand',
      subtitle: '10 controlled chair squats after lunch to curb afternoon fog',
      icon: 'post_lunch',
      enabled: true,
      trigger: { type: 'fixed_time', times: ['12:45'], weekdays: [1, 2, 3, 4, 5] },
      popup_intensity: 'hud',
      sound: 'woodblock',
      selected_mode_id: 'squat-chair',
      custom_workout: null,
      water_ml_step: null,
    });
    // The new task owns its trigger: changing it leaves the table alone.
    expect(Object.isFrozen(task.trigger)).toBe(false);
    (task.trigger as { times: string[] }).times.push('13:00');
    expect(preset('preset-post-lunch-glucose').trigger).toEqual({
      type: 'fixed_time',
      times: ['12:45'],
      weekdays: [1, 2, 3, 4, 5],
    });
  });

  it('a preset without a kind makes a custom task with the texts of the language', () => {
    const task = presetToggleTask(preset('preset-sit-stand-desk', 'zh-CN'), []);
    expect(task).toMatchObject({ kind: 'custom', title: '升降桌交替', selected_mode_id: null, sound: 'chime' });
    expect(task.trigger).toEqual({ type: 'interval', every_minutes: 45, reset_on_idle: true });
  });

  it('later toggles flip the stored task and keep what the user changed', () => {
    const stored = makeTask({
      id: 'preset-post-lunch-glucose',
      builtin: false,
      kind: 'custom',
      enabled: true,
      trigger: fixed('13:15'),
      sound: 'bowl',
      selected_mode_id: 'squat-hover',
    });
    const off = presetToggleTask(preset('preset-post-lunch-glucose'), [stored]);
    expect(off).toEqual({ ...stored, enabled: false, kind: 'chair_squat', selected_mode_id: 'squat-chair' });
    const on = presetToggleTask(preset('preset-post-lunch-glucose'), [off]);
    expect(on).toEqual({ ...off, enabled: true });
  });

  it('a preset with neither kind nor routine keeps the task’s own', () => {
    const stored = makeTask({ id: 'preset-walk-restroom', builtin: false, kind: 'standing', selected_mode_id: 'x' });
    expect(presetToggleTask(preset('preset-walk-restroom'), [stored])).toEqual({ ...stored, enabled: false });
  });
});

describe('the zone cards', () => {
  const titles = (enabled: string[], enabledOnly: boolean) =>
    zoneGroups(catalogue(enabled), enabledOnly).map((g) => [g.zone.id, g.shown.map((t) => t.id), g.enabled, g.total]);

  it('lists every zone in table order, its tasks in library order', () => {
    expect(titles(['builtin-micro-check'], false)).toEqual([
      ['neck_back', ['builtin-cervical', 'builtin-upper-back', 'builtin-thoracic-rotation'], 0, 3],
      ['wrist_hand', ['builtin-wrist'], 0, 1],
      ['lumbar_hip', ['builtin-standing', 'builtin-hip-flexor'], 0, 2],
      ['legs_energy', ['builtin-calf-raise', 'builtin-ankle-pump', 'builtin-chair-squat'], 0, 3],
      ['eyes', ['builtin-eye-rest', 'builtin-micro-check'], 1, 2],
      ['core_breath', ['builtin-kegel', 'builtin-breathing'], 0, 2],
    ]);
  });

  it('with the filter on a zone whose tasks are all off disappears', () => {
    expect(titles(['builtin-micro-check', 'builtin-wrist'], true)).toEqual([
      ['wrist_hand', ['builtin-wrist'], 1, 1],
      ['eyes', ['builtin-micro-check'], 1, 2],
    ]);
  });

  it('skips missing tasks and ignores non-built-in tasks that share an id', () => {
    const tasks = catalogue([]).filter((t) => t.id !== 'builtin-wrist');
    tasks.push(makeTask({ id: 'builtin-wrist', builtin: false }));
    expect(zoneGroups(tasks, false).map((g) => g.zone.id)).not.toContain('wrist_hand');
  });
});
