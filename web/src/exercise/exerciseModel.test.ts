import { describe, expect, it } from 'vitest';
import type { DailyStats, ReminderTask, TriggerConfig } from '../ipc/records';
import {
  BODY_ZONES,
  CARE_PLANS,
  EXERCISE_KINDS,
  estimateHourlyCadence,
  exerciseKindInfo,
  formatCountdown,
  postureLabel,
  zoneOfKind,
  zoneSetCount,
} from './exerciseModel';
import { WORKOUT_LIBRARY } from './workoutLibrary';

describe('exercise kinds and zones', () => {
  it('gives every guide kind exactly one row, with the built-in task id made from the kind', () => {
    expect(EXERCISE_KINDS.map((r) => r.kind).sort()).toEqual(Object.keys(WORKOUT_LIBRARY.en).sort());
    expect(exerciseKindInfo('thoracic_rotation')?.taskId).toBe('builtin-thoracic-rotation');
    expect(exerciseKindInfo('eye_rest')?.taskId).toBe('builtin-eye-rest');
  });

  it('marks exactly the seven kinds of the discreet filter as seated and discreet', () => {
    const discreet = EXERCISE_KINDS.filter((r) => r.posture === 'seated_discreet').map((r) => r.kind);
    expect(discreet).toEqual(['eye_rest', 'micro_check', 'cervical', 'calf_raise', 'ankle_pump', 'kegel', 'breathing']);
  });

  it('lists the kinds of a zone next to each other', () => {
    const zones = EXERCISE_KINDS.map((r) => r.zone);
    const runs = zones.filter((zone, i) => zone !== zones[i - 1]);
    expect(new Set(runs).size).toBe(runs.length);
  });

  it('lets each zone stand for itself with a kind of that zone and its built-in task', () => {
    expect(BODY_ZONES.map((z) => z.id)).toEqual([
      'neck_back',
      'wrist_hand',
      'lumbar_hip',
      'legs_energy',
      'eyes',
      'core_breath',
    ]);
    for (const zone of BODY_ZONES) {
      const row = exerciseKindInfo(zone.representativeKind);
      expect(row?.zone, zone.id).toBe(zone.id);
      expect(row?.taskId, zone.id).toBe(zone.primaryTaskId);
    }
  });

  it('switches on only built-in tasks that exist in the care plans', () => {
    const builtins = new Set([...EXERCISE_KINDS.map((r) => r.taskId), 'builtin-hydration']);
    for (const plan of CARE_PLANS) {
      for (const id of plan.enabledTaskIds) expect(builtins, `${plan.id}: ${id}`).toContain(id);
      expect(new Set(plan.enabledTaskIds).size, plan.id).toBe(plan.enabledTaskIds.length);
    }
  });

  it.each([
    ['eye_rest', 'eyes'],
    ['micro_check', 'eyes'],
    ['thoracic_rotation', 'neck_back'],
    ['hip_flexor', 'lumbar_hip'],
    ['chair_squat', 'legs_energy'],
    ['kegel', 'core_breath'],
    ['hydration', 'neck_back'],
    ['custom', 'neck_back'],
    ['not-a-kind', 'neck_back'],
    ['', 'neck_back'],
  ])('zoneOfKind(%j) is %s', (kind, zone) => {
    expect(zoneOfKind(kind).id).toBe(zone);
  });

  it.each(['hydration', 'custom', 'toString', ''])('has no row for %j', (kind) => {
    expect(exerciseKindInfo(kind)).toBeUndefined();
  });
});

describe('postureLabel', () => {
  it.each([
    ['seated_discreet', 'en', 'Seated · Discreet'],
    ['seated_active', 'en', 'Seated · Active'],
    ['stand_up', 'en', 'Stand Up'],
    ['seated_discreet', 'zh-CN', '坐姿隐蔽'],
    ['seated_active', 'zh-CN', '坐姿舒展'],
    ['stand_up', 'zh-CN', '起身舒展'],
    // Only the normalised "en" selects English.
    ['stand_up', 'en-US', '起身舒展'],
    ['stand_up', 'fr', '起身舒展'],
    ['lying_down', 'en', undefined],
    ['toString', 'en', undefined],
    ['', 'zh-CN', undefined],
  ])('%s in %s', (posture, locale, label) => {
    expect(postureLabel(posture, locale)).toBe(label);
  });

  it('defaults to Chinese', () => {
    expect(postureLabel('seated_active')).toBe('坐姿舒展');
  });
});

describe('zoneSetCount', () => {
  // Every kind a different power of two, so a wrong or doubled counter shows in the sum.
  const stats: Partial<DailyStats> = {
    eye_rest_count: 1,
    micro_check_count: 2,
    cervical_count: 4,
    upper_back_count: 8,
    thoracic_rotation_count: 16,
    wrist_count: 32,
    standing_count: 64,
    hip_flexor_count: 128,
    calf_raise_count: 256,
    ankle_pump_count: 512,
    chair_squat_count: 1024,
    kegel_count: 2048,
    breathing_count: 4096,
    custom_count: 8192,
    completed_total: 16383,
  };

  it.each([
    ['eyes', 1 + 2],
    ['neck_back', 4 + 8 + 16],
    ['wrist_hand', 32],
    ['lumbar_hip', 64 + 128],
    ['legs_energy', 256 + 512 + 1024],
    ['core_breath', 2048 + 4096],
  ])('%s adds up its kinds', (zone, count) => {
    expect(zoneSetCount(zone, stats)).toBe(count);
  });

  it('counts missing counters as 0 and no statistics as 0', () => {
    expect(zoneSetCount('legs_energy', { calf_raise_count: 3 })).toBe(3);
    expect(zoneSetCount('eyes', null)).toBe(0);
    expect(zoneSetCount('eyes', undefined)).toBe(0);
  });

  it.each(['hydration', 'custom', 'toString', ''])('yields nothing for the zone %j', (zone) => {
    expect(zoneSetCount(zone, stats)).toBeUndefined();
    expect(zoneSetCount(zone, null)).toBeUndefined();
  });
});

describe('estimateHourlyCadence', () => {
  const task = (trigger: TriggerConfig, enabled = true): Pick<ReminderTask, 'enabled' | 'trigger'> => ({
    enabled,
    trigger,
  });
  const every = (every_minutes: number) => task({ type: 'interval', every_minutes, reset_on_idle: true });
  const at = (...times: string[]) => task({ type: 'fixed_time', times, weekdays: [1, 2, 3, 4, 5] });
  const once = task({ type: 'countdown', duration_minutes: 25 });

  it.each([
    ['no tasks', [], 0],
    ['45 min interval + two fixed times + a countdown (1.833…)', [every(45), at('09:00', '15:00'), once], 1.8],
    ['a lone countdown, a half rounded up', [once], 0.3],
    ['an interval of 0 minutes counts as 45', [every(0)], 1.3],
    ['an interval under a minute counts as one minute', [every(0.5)], 60],
    ['a fixed-time task without times', [at()], 0],
    [
      'eight fixed times are one an hour',
      [at('08:00', '09:00', '10:00', '11:00', '13:00', '14:00', '15:00', '16:00')],
      1,
    ],
    [
      'disabled tasks add nothing',
      [task({ type: 'interval', every_minutes: 5, reset_on_idle: true }, false), every(60)],
      1,
    ],
    ['a dense day', [every(20), every(20), every(30), every(45)], 9.3],
  ])('%s', (_name, tasks, expected) => {
    expect(estimateHourlyCadence(tasks)).toBe(expected);
  });
});

describe('formatCountdown', () => {
  it.each([
    [null, '--:--'],
    [undefined, '--:--'],
    [Number.NaN, '--:--'],
    [0, '00:00'],
    [59, '00:59'],
    [59.9, '00:59'],
    [245, '04:05'],
    [600, '10:00'],
    [3599, '59:59'],
    [3600, '1h 00m'],
    [3900, '1h 05m'],
    [7199, '1h 59m'],
    [36000, '10h 00m'],
    [-3, '00:00'],
  ])('%j seconds show as %s', (seconds, text) => {
    expect(formatCountdown(seconds)).toBe(text);
  });
});
