// Picking from the page's tables by language: the workout library, the habit
// presets, the weekday and sound labels, and the routine a reminder runs.
import type { Locale } from '../i18n';
import { deepFreeze } from '../i18n/deepFreeze';
import type { CustomWorkoutParams } from '../ipc/records';
import { BUILTIN_COPY } from '../format/builtinCopy';
import { tableLocale } from './exerciseModel';
import { WORKOUT_LIBRARY } from './workoutLibrary';
import type { HabitPreset, RoutinePhase, SoundOption, WeekdayLabel, WorkoutLibrary, WorkoutRoutine } from './types';

/** The workout library of a locale, keyed by kind. */
export function libraryFor(locale: string = 'zh-CN'): WorkoutLibrary {
  return WORKOUT_LIBRARY[tableLocale(locale)];
}

type PresetShape = Omit<HabitPreset, 'badge' | 'title' | 'subtitle' | 'scheduleSummary'>;
type PresetWords = Pick<HabitPreset, 'badge' | 'scheduleSummary'>;

const PRESET_SHAPES: readonly PresetShape[] = [
  {
    presetId: 'preset-sit-stand-desk',
    iconKey: 'sit_stand',
    sound: 'chime',
    trigger: { type: 'interval', every_minutes: 45, reset_on_idle: true },
  },
  {
    presetId: 'preset-post-lunch-glucose',
    iconKey: 'post_lunch',
    kind: 'chair_squat',
    selectedModeId: 'squat-chair',
    sound: 'woodblock',
    trigger: { type: 'fixed_time', times: ['12:45'], weekdays: [1, 2, 3, 4, 5] },
  },
  {
    presetId: 'preset-posture-legs',
    iconKey: 'posture_align',
    sound: 'drop',
    trigger: { type: 'interval', every_minutes: 35, reset_on_idle: true },
  },
  {
    presetId: 'preset-walk-restroom',
    iconKey: 'walk_break',
    sound: 'bowl',
    trigger: { type: 'interval', every_minutes: 100, reset_on_idle: true },
  },
];

// Titles and subtitles come from the built-in copy, which keeps a task made
// from a preset reading in the current language.
const PRESET_WORDS: Readonly<Record<Locale, Readonly<Record<string, PresetWords>>>> = {
  en: {
    'preset-sit-stand-desk': { badge: 'Sit-Stand', scheduleSummary: 'Every 45m' },
    'preset-post-lunch-glucose': { badge: 'Post-Meal', scheduleSummary: 'Weekdays 12:45' },
    'preset-posture-legs': { badge: 'Posture', scheduleSummary: 'Every 35m' },
    'preset-walk-restroom': { badge: 'Step Away', scheduleSummary: 'Every 100m' },
  },
  'zh-CN': {
    'preset-sit-stand-desk': { badge: '坐站交替', scheduleSummary: '每 45 分钟' },
    'preset-post-lunch-glucose': { badge: '餐后代谢', scheduleSummary: '工作日 12:45' },
    'preset-posture-legs': { badge: '体态校准', scheduleSummary: '每 35 分钟' },
    'preset-walk-restroom': { badge: '离座循环', scheduleSummary: '每 100 分钟' },
  },
};

function buildPresets(locale: Locale): readonly HabitPreset[] {
  return PRESET_SHAPES.map((shape) => {
    const words = PRESET_WORDS[locale][shape.presetId] as PresetWords;
    const copy = BUILTIN_COPY[shape.presetId]?.[locale];
    return { ...shape, ...words, title: copy?.title ?? '', subtitle: copy?.subtitle ?? '' };
  });
}

/** The four workday habit presets of each locale. */
export const HABIT_PRESETS: Readonly<Record<Locale, readonly HabitPreset[]>> = deepFreeze({
  en: buildPresets('en'),
  'zh-CN': buildPresets('zh-CN'),
});

/** The habit presets of a locale. */
export function presetsFor(locale: string = 'zh-CN'): readonly HabitPreset[] {
  return HABIT_PRESETS[tableLocale(locale)];
}

const WEEKDAYS: Readonly<Record<Locale, readonly WeekdayLabel[]>> = deepFreeze({
  en: [
    { day: 1, short: 'M', full: 'Mon' },
    { day: 2, short: 'T', full: 'Tue' },
    { day: 3, short: 'W', full: 'Wed' },
    { day: 4, short: 'T', full: 'Thu' },
    { day: 5, short: 'F', full: 'Fri' },
    { day: 6, short: 'S', full: 'Sat' },
    { day: 7, short: 'S', full: 'Sun' },
  ],
  'zh-CN': [
    { day: 1, short: '一', full: '周一' },
    { day: 2, short: '二', full: '周二' },
    { day: 3, short: '三', full: '周三' },
    { day: 4, short: '四', full: '周四' },
    { day: 5, short: '五', full: '周五' },
    { day: 6, short: '六', full: '周六' },
    { day: 7, short: '日', full: '周日' },
  ],
});

/** Labels of the days Monday (1) to Sunday (7) in a locale. */
export function WEEKDAY_LABELS(locale: string = 'zh-CN'): readonly WeekdayLabel[] {
  return WEEKDAYS[tableLocale(locale)];
}

const SOUNDS: Readonly<Record<Locale, readonly SoundOption[]>> = deepFreeze({
  en: [
    { id: 'drop', name: 'Water Drop' },
    { id: 'bowl', name: 'Singing Bowl' },
    { id: 'woodblock', name: 'Woodblock' },
    { id: 'chime', name: 'Wind Chime' },
    { id: 'mute', name: 'Silent' },
  ],
  'zh-CN': [
    { id: 'drop', name: '清脆水滴' },
    { id: 'bowl', name: '颂钵泛音' },
    { id: 'woodblock', name: '木鱼节拍' },
    { id: 'chime', name: '晨露风铃' },
    { id: 'mute', name: '静音' },
  ],
});

/** The reminder sounds a task can choose, named in a locale. */
export function SOUND_OPTIONS(locale: string = 'zh-CN'): readonly SoundOption[] {
  return SOUNDS[tableLocale(locale)];
}

/** The one routine whose timing the user sets (`custom_workout`). */
export const CUSTOM_RHYTHM_ROUTINE_ID = 'kegel-custom';

/**
 * The user's rhythm applied to the custom routine. Contract and relax run
 * at least a second and the cycles at least once, so the summary shows those
 * clamped values (what actually runs); a hold of 0 leaves the hold out.
 */
function withCustomRhythm(routine: WorkoutRoutine, rhythm: CustomWorkoutParams, locale: Locale): WorkoutRoutine {
  const contract = Math.max(1, rhythm.contract_secs);
  const hold = Math.max(0, rhythm.hold_secs);
  const relax = Math.max(1, rhythm.relax_secs);
  const cycles = Math.max(1, rhythm.cycles);
  const [contractPhase, holdPhase, relaxPhase] = routine.phases as readonly RoutinePhase[];
  const phases: RoutinePhase[] = [];
  if (contractPhase) phases.push({ ...contractPhase, durationSecs: contract });
  if (holdPhase && hold > 0) phases.push({ ...holdPhase, durationSecs: hold });
  if (relaxPhase) phases.push({ ...relaxPhase, durationSecs: relax });
  const sets = locale === 'en' ? ' sets' : ' 组';
  return {
    ...routine,
    cycles,
    summary: `${contract}s · ${hold}s · ${relax}s × ${cycles}${sets}`,
    phases,
  };
}

/**
 * The routine a reminder of `kind` runs: the one with `routineId`, else the
 * kind's default (first) routine; the custom routine takes the user's
 * rhythm when one is given. Null when the kind has no guide.
 */
export function resolveMode(
  kind: string,
  routineId: string | null | undefined,
  customRhythm: CustomWorkoutParams | null | undefined,
  locale: string = 'zh-CN',
): WorkoutRoutine | null {
  const library = libraryFor(locale);
  // Own keys only: a kind such as "constructor" must not reach Object's members.
  if (!Object.hasOwn(library, kind)) return null;
  const guide = library[kind as keyof WorkoutLibrary];
  const routine = guide.modes.find((mode) => mode.id === routineId) ?? guide.modes[0];
  if (!routine) return null;
  if (routine.id === CUSTOM_RHYTHM_ROUTINE_ID && customRhythm) {
    return withCustomRhythm(routine, customRhythm, tableLocale(locale));
  }
  return routine;
}
