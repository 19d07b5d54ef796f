import { describe, expect, it } from 'vitest';
import type { CustomWorkoutParams } from '../ipc/records';
import { SOUND_OPTIONS, WEEKDAY_LABELS, libraryFor, presetsFor, resolveMode } from './libraryHelpers';
import { WORKOUT_LIBRARY } from './workoutLibrary';

describe('tables by locale', () => {
  it.each([
    ['en', 'en'],
    ['zh-CN', 'zh-CN'],
    ['en-US', 'zh-CN'],
    ['EN', 'zh-CN'],
    ['', 'zh-CN'],
  ] as const)('%j selects the %s library', (locale, table) => {
    expect(libraryFor(locale)).toBe(WORKOUT_LIBRARY[table]);
  });

  it('defaults to Chinese', () => {
    expect(libraryFor()).toBe(WORKOUT_LIBRARY['zh-CN']);
    expect(presetsFor()).toBe(presetsFor('zh-CN'));
    expect(SOUND_OPTIONS()).toBe(SOUND_OPTIONS('zh-CN'));
    expect(WEEKDAY_LABELS()).toBe(WEEKDAY_LABELS('zh-CN'));
  });

  it('labels the days Monday to Sunday in both languages', () => {
    for (const locale of ['en', 'zh-CN']) {
      expect(WEEKDAY_LABELS(locale).map((d) => d.day)).toEqual([1, 2, 3, 4, 5, 6, 7]);
    }
    expect(WEEKDAY_LABELS('en')[6]).toEqual({ day: 7, short: 'S', full: 'Sun' });
    expect(WEEKDAY_LABELS('zh-CN')[6]).toEqual({ day: 7, short: '日', full: '周日' });
  });

  it('offers the same sounds in both languages', () => {
    const ids = SOUND_OPTIONS('en').map((s) => s.id);
    expect(SOUND_OPTIONS('zh-CN').map((s) => s.id)).toEqual(ids);
    expect(ids).toEqual(['drop', 'bowl', 'woodblock', 'chime', 'mute']);
  });

  it('keeps every preset alike in both languages but its words', () => {
    const { en, zh } = { en: presetsFor('en'), zh: presetsFor('zh-CN') };
    const shape = ({ badge: _b, title: _t, subtitle: _s, scheduleSummary: _c, ...rest }: (typeof en)[number]) => rest;
    expect(zh.map(shape)).toEqual(en.map(shape));
    for (const preset of [...en, ...zh]) {
      for (const text of [preset.badge, preset.title, preset.subtitle, preset.scheduleSummary]) {
        expect(text.length, preset.presetId).toBeGreaterThan(0);
      }
    }
  });

  it('gives presets sounds that exist and routines of their own kind', () => {
    const sounds = SOUND_OPTIONS('en').map((s) => s.id);
    for (const preset of presetsFor('en')) {
      expect(sounds, preset.presetId).toContain(preset.sound);
      if (preset.selectedModeId) {
        expect(resolveMode(preset.kind ?? 'custom', preset.selectedModeId, null, 'en')?.id).toBe(preset.selectedModeId);
      }
    }
  });
});

describe('resolveMode', () => {
  const rhythm = (
    contract_secs: number,
    hold_secs: number,
    relax_secs: number,
    cycles: number,
  ): CustomWorkoutParams => ({
    contract_secs,
    hold_secs,
    relax_secs,
    cycles,
  });

  it.each([
    ['cervical', 'cervical-stretch', 'cervical-stretch'],
    ['cervical', 'no-such-routine', 'cervical-chintuck'],
    ['cervical', null, 'cervical-chintuck'],
    ['cervical', undefined, 'cervical-chintuck'],
    // A routine of another kind is not this kind's routine.
    ['cervical', 'kegel-quick', 'cervical-chintuck'],
    ['ankle_pump', 'ankle-sciatic-floss', 'ankle-sciatic-floss'],
    ['kegel', 'kegel-custom', 'kegel-custom'],
  ])('%s with %j runs %s', (kind, id, expected) => {
    expect(resolveMode(kind, id, null, 'en')?.id).toBe(expected);
  });

  it.each(['hydration', 'custom', 'unknown', 'toString', 'constructor', '__proto__'])(
    'gives null for the kind %j',
    (kind) => {
      expect(resolveMode(kind, null, null, 'en')).toBeNull();
    },
  );

  it('returns library routines themselves, untouched by a rhythm meant for the custom one', () => {
    const starter = WORKOUT_LIBRARY.en.kegel.modes[0];
    expect(resolveMode('kegel', 'kegel-starter', rhythm(9, 9, 9, 9), 'en')).toBe(starter);
    const custom = WORKOUT_LIBRARY.en.kegel.modes[3];
    expect(resolveMode('kegel', 'kegel-custom', null, 'en')).toBe(custom);
  });

  it.each([
    // [rhythm, phases (seconds + cue), cycles, English summary, Chinese summary]
    [
      rhythm(4, 3, 4, 10),
      [
        [4, 'contract'],
        [3, 'hold'],
        [4, 'relax'],
      ],
      10,
      '4s · 3s · 4s × 10 sets',
      '4s · 3s · 4s × 10 组',
    ],
    [
      rhythm(4, 0, 6, 3),
      [
        [4, 'contract'],
        [6, 'relax'],
      ],
      3,
      '4s · 0s · 6s × 3 sets',
      '4s · 0s · 6s × 3 组',
    ],
    // Zero contract, relax and cycles run as 1 s, 1 s and once; the summary says so.
    [
      rhythm(0, 2, 0, 0),
      [
        [1, 'contract'],
        [2, 'hold'],
        [1, 'relax'],
      ],
      1,
      '1s · 2s · 1s × 1 sets',
      '1s · 2s · 1s × 1 组',
    ],
    [
      rhythm(30, 30, 30, 30),
      [
        [30, 'contract'],
        [30, 'hold'],
        [30, 'relax'],
      ],
      30,
      '30s · 30s · 30s × 30 sets',
      '30s · 30s · 30s × 30 组',
    ],
  ])('applies the custom rhythm %j', (custom, phases, cycles, en, zh) => {
    for (const [locale, summary] of [
      ['en', en],
      ['zh-CN', zh],
    ] as const) {
      const routine = resolveMode('kegel', 'kegel-custom', custom, locale);
      expect(routine?.id).toBe('kegel-custom');
      expect(routine?.cycles).toBe(cycles);
      expect(routine?.summary).toBe(summary);
      expect(routine?.phases.map((p) => [p.durationSecs, p.cue])).toEqual(phases);
    }
  });

  it('keeps the phase texts of the custom routine and leaves the library as it was', () => {
    const library = WORKOUT_LIBRARY['zh-CN'].kegel.modes[3];
    const routine = resolveMode('kegel', 'kegel-custom', rhythm(4, 0, 6, 3), 'zh-CN');
    expect(routine?.name).toBe(library?.name);
    expect(routine?.phases.map((p) => p.label)).toEqual([library?.phases[0]?.label, library?.phases[2]?.label]);
    expect(routine?.phases[1]?.privacyHint).toBe(library?.phases[2]?.privacyHint);
    expect(library?.phases.map((p) => p.durationSecs)).toEqual([4, 3, 4]);
    expect(library?.cycles).toBe(10);
  });

  it('picks the routine of the locale', () => {
    expect(resolveMode('cervical', null, null, 'en')?.name).toBe('McKenzie Chin Tuck');
    expect(resolveMode('cervical', null, null, 'zh-CN')?.name).toBe('麦肯基收下巴');
    expect(resolveMode('cervical', null, null, 'en-US')?.name).toBe('麦肯基收下巴');
  });
});
