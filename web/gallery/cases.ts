// What the gallery and the benchmark draw: every kind with a figure, its
// routines as the library has them, the orb and the glass.
import { LIBRARY_KINDS, libraryFor, type Locale, type PhaseCue } from '../src/exercise';

export const CUES: readonly PhaseCue[] = ['contract', 'hold', 'relax', 'focus'];
export const PROGRESS_POINTS = [0.1, 0.5, 0.9] as const;

/** The gallery pages: one per exercise kind, the water glass, and the orb of privacy mode. */
export const GALLERY_KINDS: readonly string[] = [...LIBRARY_KINDS, 'hydration', 'privacy'];

export interface RoutineCase {
  readonly kind: string;
  readonly modeId: string | null;
  readonly cues: readonly PhaseCue[];
  readonly privacy: boolean;
}

/** Every routine of the library, then the orb (privacy) and the glass, each run through its phases. */
export function benchCases(locale: Locale = 'en'): readonly (RoutineCase & { label: string })[] {
  const library = libraryFor(locale);
  const cases: (RoutineCase & { label: string })[] = [];
  for (const kind of LIBRARY_KINDS) {
    for (const mode of library[kind].modes) {
      cases.push({ label: mode.id, kind, modeId: mode.id, cues: mode.phases.map((ph) => ph.cue), privacy: false });
    }
  }
  cases.push({ label: 'privacy-orb', kind: 'breathing', modeId: null, cues: CUES, privacy: true });
  cases.push({ label: 'hydration-glass', kind: 'hydration', modeId: null, cues: ['focus'], privacy: false });
  return cases;
}
