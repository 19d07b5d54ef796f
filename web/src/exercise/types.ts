// Shapes of the page's built-in exercise knowledge: kinds, body zones, care
// plans, presets and the workout library with its timed routines. All of it
// is constant data the page carries itself; the native side only ever sees
// routine ids (and, in a finished popup's log item, a routine name).
import type { Locale } from '../i18n';
import type { DeepReadonly } from '../i18n/deepFreeze';
import type { MediaAsset, ModuleKind, TriggerConfig } from '../ipc/records';

export type { Locale, MediaAsset, ModuleKind, TriggerConfig };

/** The thirteen kinds that have a guide; hydration and custom have none. */
export type ExerciseKind = Exclude<ModuleKind, 'hydration' | 'custom'>;

/** How visible an exercise is at a desk. */
export type Posture = 'seated_discreet' | 'seated_active' | 'stand_up';

/** The six body zones, in display order (the first is the fallback). */
export type BodyZoneId = 'neck_back' | 'wrist_hand' | 'lumbar_hip' | 'legs_energy' | 'eyes' | 'core_breath';

/**
 * What a phase asks of the body; it picks the phase's sound cue and the
 * pose of the animated figure.
 */
export type PhaseCue = 'contract' | 'hold' | 'relax' | 'focus';

/** A text in both page languages; shown under the normalised locale. */
export interface LocalisedText {
  readonly 'zh-CN': string;
  readonly en: string;
}

export interface ExerciseKindInfo {
  readonly kind: ExerciseKind;
  /** "builtin-" plus the kind with "_" written "-". */
  readonly taskId: string;
  readonly zone: BodyZoneId;
  readonly posture: Posture;
}

export interface BodyZone {
  readonly id: BodyZoneId;
  readonly representativeKind: ExerciseKind;
  readonly primaryTaskId: string;
  /** Sessions per day that fill the zone's axis on the body-balance radar. */
  readonly radarTargetPerDay: number;
  readonly title: LocalisedText;
  readonly shortTitle: LocalisedText;
  readonly painTitle: LocalisedText;
  readonly symptomHint: LocalisedText;
}

export interface CarePlan {
  readonly id: string;
  readonly iconKind: ModuleKind;
  readonly title: LocalisedText;
  readonly badge: LocalisedText;
  readonly desc: LocalisedText;
  /** Built-in tasks switched on; every other built-in task is switched off. */
  readonly enabledTaskIds: readonly string[];
}

export type HabitIconKey = 'sit_stand' | 'post_lunch' | 'posture_align' | 'walk_break';

export interface HabitPreset {
  readonly presetId: string;
  readonly badge: string;
  readonly title: string;
  readonly subtitle: string;
  readonly scheduleSummary: string;
  readonly iconKey: HabitIconKey;
  /** Absent means the task made from the preset is "custom". */
  readonly kind?: ModuleKind;
  readonly selectedModeId?: string;
  readonly sound: string;
  /** Frozen with the table: copy it (structuredClone) into the new task. */
  readonly trigger: DeepReadonly<TriggerConfig>;
}

export interface SoundOption {
  /** As stored in a task's `sound`. */
  readonly id: string;
  readonly name: string;
}

export interface WeekdayLabel {
  /** 1 = Monday … 7 = Sunday, as in a trigger's `weekdays`. */
  readonly day: number;
  readonly short: string;
  readonly full: string;
}

export interface RoutinePhase {
  readonly label: string;
  readonly hint: string;
  /** Plainer wording shown instead in privacy mode. */
  readonly privacyLabel: string;
  readonly privacyHint: string;
  /** Whole seconds, at least 1. */
  readonly durationSecs: number;
  readonly cue: PhaseCue;
  /** Only on phases of custom guided routines, never in the library. */
  readonly visual?: MediaAsset;
}

export interface WorkoutRoutine {
  /** Unique over the whole library; a task's `selected_mode_id`. */
  readonly id: string;
  readonly name: string;
  /** One line describing the timing. */
  readonly summary: string;
  /** How many times the phase list runs, at least 1. */
  readonly cycles: number;
  readonly phases: readonly RoutinePhase[];
  /** Only on custom guided routines, never in the library. */
  readonly coverVisual?: MediaAsset;
}

export interface WorkoutGuide {
  /** The guide's kind; "custom" for a guide built from a user's own routine. */
  readonly kind: ModuleKind;
  readonly name: string;
  /** Neutral name shown instead of `name` in privacy mode. */
  readonly privacyTitle: string;
  readonly tagline: string;
  readonly whyItMatters: string;
  readonly howToSteps: readonly string[];
  readonly cautions: readonly string[];
  /** At least one; the first is the kind's default routine. */
  readonly modes: readonly WorkoutRoutine[];
}

/** One locale's library, keyed by kind. */
export type WorkoutLibrary = Readonly<Record<ExerciseKind, WorkoutGuide>>;
