// The two workout libraries: the shared routine timing joined with each
// language's words, built once at start and frozen.
import type { Locale } from '../i18n';
import { deepFreeze } from '../i18n/deepFreeze';
import { GUIDE_TEXTS_EN } from './guideTexts.en';
import { GUIDE_TEXTS_ZH_CN } from './guideTexts.zh-CN';
import { ROUTINE_PLANS, type LibraryTexts, type PhaseText, type RoutineText } from './routinePlans';
import type { ExerciseKind, RoutinePhase, WorkoutGuide, WorkoutLibrary, WorkoutRoutine } from './types';

/** The thirteen guide kinds in library order. */
export const LIBRARY_KINDS = Object.keys(ROUTINE_PLANS) as readonly ExerciseKind[];

function buildLibrary(texts: LibraryTexts): WorkoutLibrary {
  const library = {} as Record<ExerciseKind, WorkoutGuide>;
  for (const kind of LIBRARY_KINDS) {
    const { modes: modeTexts, ...guideText } = texts[kind];
    const byId: Readonly<Partial<Record<string, RoutineText>>> = modeTexts;
    const modes = ROUTINE_PLANS[kind].map((plan): WorkoutRoutine => {
      // The text tables are typed from the plans, so this cannot miss.
      const text = byId[plan.id] as RoutineText;
      const phaseTexts = text.phases as readonly PhaseText[];
      return {
        id: plan.id,
        name: text.name,
        summary: text.summary,
        cycles: plan.cycles,
        phases: plan.phases.map(([durationSecs, cue], i): RoutinePhase => {
          const { label, hint, privacyLabel, privacyHint } = phaseTexts[i] as PhaseText;
          return { label, hint, privacyLabel, privacyHint, durationSecs, cue };
        }),
      };
    });
    library[kind] = { kind, ...guideText, modes };
  }
  return deepFreeze(library);
}

/** Both libraries, keyed by page locale and then by kind. */
export const WORKOUT_LIBRARY: Readonly<Record<Locale, WorkoutLibrary>> = deepFreeze({
  'zh-CN': buildLibrary(GUIDE_TEXTS_ZH_CN),
  en: buildLibrary(GUIDE_TEXTS_EN),
});
