import { describe, expect, it } from 'vitest';
import { manualSecondsOf, manualSecondsValid, manualWorkout } from './manualLog';
import { STATS_KINDS } from './statsKinds';

describe('the hand-log length', () => {
  it.each([
    ['72', 72],
    ['3', 5],
    ['-20', 5],
    ['', 30],
    ['  ', 30],
    ['abc', 30],
    ['1800', 1800],
    ['2400', 2400],
  ])('typing %j stands for %i seconds', (typed, seconds) => {
    expect(manualSecondsOf(typed)).toBe(seconds);
  });

  it.each([
    [5, true],
    [1800, true],
    [1801, false],
    [2400, false],
    [12.5, false],
  ])('%d seconds may be sent: %s', (seconds, valid) => {
    expect(manualSecondsValid(seconds)).toBe(valid);
  });

  it.each([
    ['en', { kind: 'kegel', title: 'Pelvic Floor', modeName: 'Manual', durationSecs: 72 }],
    ['zh-CN', { kind: 'kegel', title: '凯格尔', modeName: '手动补记', durationSecs: 72 }],
  ] as const)('is sent in %s with the module name and the mode name of the language', (locale, sent) => {
    expect(manualWorkout('kegel', 72, locale)).toEqual(sent);
  });
});

describe('the default length of each module', () => {
  it('is the length of its first routine', () => {
    expect(Object.fromEntries(STATS_KINDS.map((k) => [k.kind, k.defaultSecs]))).toEqual({
      cervical: 48,
      kegel: 72,
      calf_raise: 90,
      eye_rest: 20,
      wrist: 48,
      upper_back: 40,
      standing: 45,
      breathing: 45,
      micro_check: 18,
      chair_squat: 50,
      hip_flexor: 44,
      thoracic_rotation: 60,
      ankle_pump: 60,
    });
  });
});
