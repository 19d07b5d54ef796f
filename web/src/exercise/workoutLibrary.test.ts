import { describe, expect, it } from 'vitest';
import type { Locale } from '../i18n';
import type { WorkoutGuide, WorkoutRoutine } from './types';
import { WORKOUT_LIBRARY } from './workoutLibrary';

const LOCALES: readonly Locale[] = ['zh-CN', 'en'];
const ZH = WORKOUT_LIBRARY['zh-CN'];
const EN = WORKOUT_LIBRARY.en;

const guides = (locale: Locale): WorkoutGuide[] => Object.values(WORKOUT_LIBRARY[locale]);
const routines = (locale: Locale): WorkoutRoutine[] => guides(locale).flatMap((g) => g.modes);
const timing = (r: WorkoutRoutine) => ({
  id: r.id,
  cycles: r.cycles,
  phases: r.phases.map((p) => [p.durationSecs, p.cue]),
});
const secondsPerRun = (r: WorkoutRoutine) => r.phases.reduce((sum, p) => sum + p.durationSecs, 0) * r.cycles;

describe('workout library shape', () => {
  it('has the thirteen guides in the same order in both languages, keyed by their own kind', () => {
    const order = [
      'cervical',
      'kegel',
      'calf_raise',
      'wrist',
      'upper_back',
      'eye_rest',
      'standing',
      'breathing',
      'micro_check',
      'chair_squat',
      'hip_flexor',
      'thoracic_rotation',
      'ankle_pump',
    ];
    for (const locale of LOCALES) {
      expect(Object.keys(WORKOUT_LIBRARY[locale])).toEqual(order);
      for (const [key, guide] of Object.entries(WORKOUT_LIBRARY[locale])) expect(guide.kind).toBe(key);
    }
  });

  it('gives both languages the same routines with the same cycles, durations and cues', () => {
    for (const kind of Object.keys(ZH) as (keyof typeof ZH)[]) {
      expect(EN[kind].modes.map(timing)).toEqual(ZH[kind].modes.map(timing));
    }
  });

  it('has 32 routines per language with ids unique over the whole library', () => {
    for (const locale of LOCALES) {
      const ids = routines(locale).map((r) => r.id);
      expect(ids).toHaveLength(32);
      expect(new Set(ids).size).toBe(32);
    }
  });

  it('times every routine in whole seconds with known cues', () => {
    for (const r of routines('zh-CN')) {
      expect(Number.isInteger(r.cycles) && r.cycles >= 1, r.id).toBe(true);
      expect(r.phases.length, r.id).toBeGreaterThan(0);
      for (const p of r.phases) {
        expect(Number.isInteger(p.durationSecs) && p.durationSecs >= 1, r.id).toBe(true);
        expect(['contract', 'hold', 'relax', 'focus'], r.id).toContain(p.cue);
      }
    }
  });

  // Seconds per run (sum of the phases times the cycles) as published with each routine.
  it.each([
    ['cervical-chintuck', 48],
    ['cervical-isometric', 48],
    ['cervical-stretch', 60],
    ['cervical-suboccipital', 38],
    ['kegel-starter', 72],
    ['kegel-endurance', 120],
    ['kegel-quick', 32],
    ['kegel-custom', 110],
    ['calf-seated', 90],
    ['calf-standing', 84],
    ['wrist-carpal', 48],
    ['wrist-nerve', 48],
    ['wrist-ulnar-thumb', 40],
    ['upper-w-squeeze', 40],
    ['upper-catcow', 48],
    ['eye-standard', 20],
    ['eye-orbit', 45],
    ['eye-focus-palm', 45],
    ['lumbar-standing', 45],
    ['lumbar-seated', 45],
    ['breath-sigh', 45],
    ['breath-box', 64],
    ['breath-diaphragm', 55],
    ['micro-blink-jaw', 18],
    ['squat-chair', 50],
    ['squat-hover', 48],
    ['hip-lunge', 44],
    ['hip-chair-drop', 40],
    ['thoracic-seated-twist', 60],
    ['thoracic-wall-angel', 48],
    ['ankle-dvt-pump', 60],
    ['ankle-sciatic-floss', 70],
  ])('%s runs %i seconds', (id, seconds) => {
    for (const locale of LOCALES) {
      const routine = routines(locale).find((r) => r.id === id);
      expect(routine && secondsPerRun(routine)).toBe(seconds);
    }
  });

  it('keeps the library frozen', () => {
    const routine = ZH.kegel.modes[0] as WorkoutRoutine;
    expect(Object.isFrozen(ZH)).toBe(true);
    expect(Object.isFrozen(routine.phases[0])).toBe(true);
  });
});

describe('workout library texts', () => {
  const textsOf = (guide: WorkoutGuide): [string, string][] => [
    ['name', guide.name],
    ['privacyTitle', guide.privacyTitle],
    ['tagline', guide.tagline],
    ['whyItMatters', guide.whyItMatters],
    ...guide.howToSteps.map((t, i): [string, string] => [`step ${i + 1}`, t]),
    ...guide.cautions.map((t, i): [string, string] => [`caution ${i + 1}`, t]),
    ...guide.modes.flatMap((r): [string, string][] => [
      [`${r.id} name`, r.name],
      [`${r.id} summary`, r.summary],
      ...r.phases.flatMap((p, i): [string, string][] => [
        [`${r.id} #${i + 1} label`, p.label],
        [`${r.id} #${i + 1} hint`, p.hint],
        [`${r.id} #${i + 1} privacyLabel`, p.privacyLabel],
        [`${r.id} #${i + 1} privacyHint`, p.privacyHint],
      ]),
    ]),
  ];

  it.each(LOCALES)('fills every text in %s without stray spaces', (locale) => {
    for (const guide of guides(locale)) {
      for (const [where, text] of textsOf(guide)) {
        expect(text.length, `${guide.kind} ${where}`).toBeGreaterThan(0);
        expect(text, `${guide.kind} ${where}`).toBe(text.trim());
      }
    }
  });

  it('gives every guide two or three steps and one or two cautions, alike in both languages', () => {
    for (const kind of Object.keys(ZH) as (keyof typeof ZH)[]) {
      for (const guide of [ZH[kind], EN[kind]]) {
        expect(guide.howToSteps.length, kind).toBeGreaterThanOrEqual(2);
        expect(guide.howToSteps.length, kind).toBeLessThanOrEqual(3);
        expect(guide.cautions.length, kind).toBeGreaterThanOrEqual(1);
        expect(guide.cautions.length, kind).toBeLessThanOrEqual(2);
      }
      expect(EN[kind].howToSteps).toHaveLength(ZH[kind].howToSteps.length);
      expect(EN[kind].cautions).toHaveLength(ZH[kind].cautions.length);
    }
  });

  it('writes Chinese with full-width commas and semicolons and ends its sentences with 。', () => {
    for (const guide of guides('zh-CN')) {
      for (const [where, text] of textsOf(guide)) {
        expect(text, `${guide.kind} ${where}`).not.toMatch(/[,;]/);
      }
      for (const sentence of [guide.whyItMatters, ...guide.howToSteps, ...guide.cautions]) {
        expect(sentence, guide.kind).toMatch(/。$/);
      }
    }
  });

  it.each(LOCALES)('names in each %s summary only seconds and cycle counts the routine runs', (locale) => {
    for (const r of routines(locale)) {
      const durations = r.phases.map((p) => p.durationSecs);
      for (const match of r.summary.matchAll(/(\d+)s\b/g)) {
        expect(durations, `${r.id}: ${r.summary}`).toContain(Number(match[1]));
      }
      const counted = /× (\d+)(?: \S+)?$/.exec(r.summary);
      if (counted) expect(Number(counted[1]), `${r.id}: ${r.summary}`).toBe(r.cycles);
    }
  });
});
