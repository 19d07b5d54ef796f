// Timing of every routine of the workout library. Ids, cycles, durations and
// cues are the same in every language, so they live here once and each
// language supplies only its words (guideTexts.*). The text tables are typed
// from this one, so a missing routine, a missing phase or an extra phase in
// either language fails to compile.
import type { ExerciseKind, PhaseCue, RoutinePhase, WorkoutGuide } from './types';

type PlanPhase = readonly [durationSecs: number, cue: PhaseCue];

interface RoutinePlan {
  readonly id: string;
  readonly cycles: number;
  readonly phases: readonly PlanPhase[];
}

/** Per kind, in library order; each kind's first routine is its default. */
export const ROUTINE_PLANS = {
  cervical: [
    {
      id: 'cervical-chintuck',
      cycles: 6,
      phases: [
        [5, 'contract'],
        [3, 'relax'],
      ],
    },
    {
      id: 'cervical-isometric',
      cycles: 2,
      phases: [
        [6, 'hold'],
        [6, 'hold'],
        [6, 'hold'],
        [6, 'hold'],
      ],
    },
    {
      id: 'cervical-stretch',
      cycles: 1,
      phases: [
        [15, 'relax'],
        [15, 'relax'],
        [15, 'focus'],
        [15, 'focus'],
      ],
    },
    {
      id: 'cervical-suboccipital',
      cycles: 1,
      phases: [
        [6, 'contract'],
        [24, 'hold'],
        [8, 'relax'],
      ],
    },
  ],
  kegel: [
    {
      id: 'kegel-starter',
      cycles: 8,
      phases: [
        [3, 'contract'],
        [2, 'hold'],
        [4, 'relax'],
      ],
    },
    {
      id: 'kegel-endurance',
      cycles: 8,
      phases: [
        [5, 'contract'],
        [5, 'hold'],
        [5, 'relax'],
      ],
    },
    {
      id: 'kegel-quick',
      cycles: 16,
      phases: [
        [1, 'contract'],
        [1, 'relax'],
      ],
    },
    {
      id: 'kegel-custom',
      cycles: 10,
      phases: [
        [4, 'contract'],
        [3, 'hold'],
        [4, 'relax'],
      ],
    },
  ],
  calf_raise: [
    {
      id: 'calf-seated',
      cycles: 15,
      phases: [
        [2, 'contract'],
        [2, 'hold'],
        [2, 'relax'],
      ],
    },
    {
      id: 'calf-standing',
      cycles: 12,
      phases: [
        [2, 'contract'],
        [3, 'hold'],
        [2, 'relax'],
      ],
    },
  ],
  wrist: [
    {
      id: 'wrist-carpal',
      cycles: 1,
      phases: [
        [12, 'contract'],
        [12, 'hold'],
        [12, 'focus'],
        [12, 'relax'],
      ],
    },
    {
      id: 'wrist-nerve',
      cycles: 6,
      phases: [
        [4, 'contract'],
        [4, 'relax'],
      ],
    },
    {
      id: 'wrist-ulnar-thumb',
      cycles: 1,
      phases: [
        [12, 'contract'],
        [12, 'contract'],
        [16, 'focus'],
      ],
    },
  ],
  upper_back: [
    {
      id: 'upper-w-squeeze',
      cycles: 8,
      phases: [
        [3, 'contract'],
        [2, 'relax'],
      ],
    },
    {
      id: 'upper-catcow',
      cycles: 6,
      phases: [
        [4, 'contract'],
        [4, 'relax'],
      ],
    },
  ],
  eye_rest: [
    { id: 'eye-standard', cycles: 1, phases: [[20, 'focus']] },
    {
      id: 'eye-orbit',
      cycles: 1,
      phases: [
        [15, 'focus'],
        [15, 'contract'],
        [15, 'relax'],
      ],
    },
    {
      id: 'eye-focus-palm',
      cycles: 1,
      phases: [
        [5, 'contract'],
        [5, 'focus'],
        [5, 'contract'],
        [5, 'focus'],
        [5, 'contract'],
        [5, 'focus'],
        [15, 'relax'],
      ],
    },
  ],
  standing: [
    {
      id: 'lumbar-standing',
      cycles: 1,
      phases: [
        [15, 'contract'],
        [15, 'hold'],
        [15, 'relax'],
      ],
    },
    {
      id: 'lumbar-seated',
      cycles: 1,
      phases: [
        [15, 'contract'],
        [15, 'hold'],
        [15, 'hold'],
      ],
    },
  ],
  breathing: [
    {
      id: 'breath-sigh',
      cycles: 5,
      phases: [
        [2, 'contract'],
        [1, 'hold'],
        [6, 'relax'],
      ],
    },
    {
      id: 'breath-box',
      cycles: 4,
      phases: [
        [4, 'contract'],
        [4, 'hold'],
        [4, 'relax'],
        [4, 'focus'],
      ],
    },
    {
      id: 'breath-diaphragm',
      cycles: 5,
      phases: [
        [4, 'contract'],
        [1, 'hold'],
        [6, 'relax'],
      ],
    },
  ],
  micro_check: [
    {
      id: 'micro-blink-jaw',
      cycles: 1,
      phases: [
        [3, 'contract'],
        [3, 'relax'],
        [3, 'contract'],
        [3, 'relax'],
        [6, 'focus'],
      ],
    },
  ],
  chair_squat: [
    {
      id: 'squat-chair',
      cycles: 10,
      phases: [
        [2, 'contract'],
        [1, 'hold'],
        [2, 'relax'],
      ],
    },
    {
      id: 'squat-hover',
      cycles: 6,
      phases: [
        [2, 'contract'],
        [4, 'hold'],
        [2, 'relax'],
      ],
    },
  ],
  hip_flexor: [
    {
      id: 'hip-lunge',
      cycles: 1,
      phases: [
        [20, 'contract'],
        [4, 'relax'],
        [20, 'contract'],
      ],
    },
    {
      id: 'hip-chair-drop',
      cycles: 1,
      phases: [
        [20, 'hold'],
        [20, 'hold'],
      ],
    },
  ],
  thoracic_rotation: [
    {
      id: 'thoracic-seated-twist',
      cycles: 2,
      phases: [
        [3, 'contract'],
        [12, 'hold'],
        [3, 'contract'],
        [12, 'hold'],
      ],
    },
    {
      id: 'thoracic-wall-angel',
      cycles: 8,
      phases: [
        [3, 'contract'],
        [3, 'relax'],
      ],
    },
  ],
  ankle_pump: [
    {
      id: 'ankle-dvt-pump',
      cycles: 10,
      phases: [
        [2, 'contract'],
        [2, 'hold'],
        [2, 'relax'],
      ],
    },
    {
      id: 'ankle-sciatic-floss',
      cycles: 5,
      phases: [
        [4, 'contract'],
        [3, 'relax'],
        [4, 'contract'],
        [3, 'relax'],
      ],
    },
  ],
} as const satisfies Record<ExerciseKind, readonly RoutinePlan[]>;

type Plans = typeof ROUTINE_PLANS;

/** Every routine id of the library. */
export type RoutineId = Plans[ExerciseKind][number]['id'];

/** The words of a phase; its timing comes from the plan. */
export type PhaseText = Pick<RoutinePhase, 'label' | 'hint' | 'privacyLabel' | 'privacyHint'>;

/** The words of a guide; its routines are given per routine id. */
export type GuideText = Omit<WorkoutGuide, 'kind' | 'modes'>;

/** A routine's words: one phase text per timed phase, in the same order. */
export interface RoutineText<P extends readonly PlanPhase[] = readonly PlanPhase[]> {
  readonly name: string;
  readonly summary: string;
  readonly phases: { readonly [I in keyof P]: PhaseText };
}

/** One language's words for the whole library, shaped by `ROUTINE_PLANS`. */
export type LibraryTexts = {
  readonly [K in ExerciseKind]: GuideText & {
    readonly modes: {
      readonly [R in Plans[K][number] as R['id']]: RoutineText<R['phases']>;
    };
  };
};
