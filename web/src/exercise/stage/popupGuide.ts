// Which routine a reminder popup runs and which of the user's media it shows.
// A custom task with its own guided training gets a one-routine guide built
// from its steps; every other task reads the built-in library.
import { resolveMode, libraryFor } from '../libraryHelpers';
import type {
  Locale,
  MediaAsset,
  PhaseCue,
  RoutinePhase,
  WorkoutGuide,
  WorkoutLibrary,
  WorkoutRoutine,
} from '../types';
import type { CustomTrainingSpec, ReminderTask } from '../../ipc/records';

/** The cue ids, in the order the editor offers them. */
export const CUE_IDS: readonly PhaseCue[] = ['contract', 'hold', 'relax', 'focus'];

/** A known cue as it is; anything else (a missing cue included) is "focus". */
export function normaliseCue(cue: string | null | undefined): PhaseCue {
  return (CUE_IDS as readonly (string | null | undefined)[]).includes(cue) ? (cue as PhaseCue) : 'focus';
}

export interface PopupGuide {
  guide: WorkoutGuide | null;
  /** The routine the popup runs. */
  activeMode: WorkoutRoutine | null;
  /** The media the popup shows. */
  displayMedia: readonly MediaAsset[];
}

const EMPTY: PopupGuide = { guide: null, activeMode: null, displayMedia: [] };

/** Every phase carries its own visual, else the routine's cover, else none. */
function withPhaseVisuals(routine: WorkoutRoutine): WorkoutRoutine {
  return {
    ...routine,
    phases: routine.phases.map((phase) => {
      const visual = phase.visual ?? routine.coverVisual;
      const { visual: _dropped, ...rest } = phase;
      return visual ? { ...rest, visual } : rest;
    }),
  };
}

/** The library guide of a kind with every phase's visual filled in; none for a kind without one. */
export function guideWithVisuals(kind: string, locale: Locale): WorkoutGuide | null {
  const library = libraryFor(locale);
  if (!Object.hasOwn(library, kind)) return null;
  const guide = library[kind as keyof WorkoutLibrary];
  return { ...guide, modes: guide.modes.map(withPhaseVisuals) };
}

const CUSTOM_TEXTS = {
  en: {
    privacyLabel: 'Steady Cadence',
    privacyHint: 'Follow the orb cadence and breathe steadily',
    privacyTitle: 'Focus Reset',
  },
  'zh-CN': { privacyLabel: '节律保持', privacyHint: '跟随光圈节律平稳呼吸', privacyTitle: '澜禾节律' },
} as const;

const CUSTOM_ROUTINE_ID = 'custom-guided';
const DEFAULT_CUSTOM_PHASE_SECS = 15;

function customGuide(task: ReminderTask, training: CustomTrainingSpec, locale: Locale): PopupGuide {
  const media = training.media_assets ?? [];
  const first = media[0];
  const texts = CUSTOM_TEXTS[locale];
  const cycles = Math.max(1, training.cycles || 1);
  const phases: RoutinePhase[] = training.phases.map((p, i) => {
    const visual = media.find((m) => m.id === p.media_id) ?? first;
    const phase: RoutinePhase = {
      label: p.label.trim() || `#${i + 1}`,
      privacyLabel: texts.privacyLabel,
      hint: (p.hint ?? '').trim() || task.subtitle,
      privacyHint: texts.privacyHint,
      durationSecs: Math.max(1, p.duration_secs || DEFAULT_CUSTOM_PHASE_SECS),
      cue: normaliseCue(p.cue),
    };
    return visual ? { ...phase, visual } : phase;
  });
  const shown = phases
    .slice(0, 3)
    .map((p) => `${p.label} ${p.durationSecs}s`)
    .join(' · ');
  const summary = `${shown}${phases.length > 3 ? ' …' : ''} × ${cycles}`;
  const routine: WorkoutRoutine = {
    id: CUSTOM_ROUTINE_ID,
    name: task.title,
    summary,
    cycles,
    phases,
    ...(first ? { coverVisual: first } : {}),
  };
  const guide: WorkoutGuide = {
    kind: 'custom',
    name: task.title,
    privacyTitle: texts.privacyTitle,
    tagline: task.subtitle,
    whyItMatters: '',
    howToSteps: phases.map((p) => `${p.label} (${p.durationSecs}s)${p.hint ? ` · ${p.hint}` : ''}`),
    cautions: [],
    modes: [routine],
  };
  return { guide, activeMode: routine, displayMedia: media };
}

export interface PopupGuideRequest {
  task: ReminderTask;
  modeOverride?: string | null | undefined;
  locale: Locale;
}

/** The guide, routine and media of a popup for `task`. */
export function resolvePopupGuide({ task, modeOverride, locale }: PopupGuideRequest): PopupGuide {
  const training = task.custom_training;
  if (!task.builtin && training) {
    if (training.mode === 'guided' && training.phases.length > 0) return customGuide(task, training, locale);
    return { guide: null, activeMode: null, displayMedia: training.media_assets ?? [] };
  }
  const guide = guideWithVisuals(task.kind, locale);
  if (!guide) return EMPTY;
  const routine = resolveMode(task.kind, modeOverride ?? task.selected_mode_id, task.custom_workout, locale);
  if (!routine) return { guide, activeMode: null, displayMedia: [] };
  const activeMode = withPhaseVisuals(routine);
  return { guide, activeMode, displayMedia: activeMode.coverVisual ? [activeMode.coverVisual] : [] };
}
