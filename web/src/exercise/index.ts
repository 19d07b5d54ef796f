// The page's exercise knowledge: kinds, zones, plans, presets and the workout
// library with its helpers.
export * from './types';
export {
  BODY_ZONES,
  CARE_PLANS,
  EXERCISE_KINDS,
  estimateHourlyCadence,
  exerciseKindInfo,
  formatCountdown,
  postureLabel,
  tableLocale,
  zoneOfKind,
  zoneSetCount,
} from './exerciseModel';
export {
  CUSTOM_RHYTHM_ROUTINE_ID,
  HABIT_PRESETS,
  SOUND_OPTIONS,
  WEEKDAY_LABELS,
  libraryFor,
  presetsFor,
  resolveMode,
} from './libraryHelpers';
export { LIBRARY_KINDS, WORKOUT_LIBRARY } from './workoutLibrary';
export type { RoutineId } from './routinePlans';
