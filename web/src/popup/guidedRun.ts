// The clock of a guided run in the HUD, as pure steps: the HUD feeds it the
// time of each painted frame and plays the cues it reports.
import type { WorkoutRoutine } from '../exercise';

/** The longest step one frame may take, so a window that stopped painting does not skip phases. */
export const RUN_MAX_STEP_MS = 100;

export interface RunClock {
  cycle: number;
  phase: number;
  /** Time spent in the current phase. */
  elapsedMs: number;
  /** Running time not yet counted as a whole trained second. */
  partialMs: number;
  trainedSeconds: number;
  finished: boolean;
}

export const RUN_START: RunClock = {
  cycle: 0,
  phase: 0,
  elapsedMs: 0,
  partialMs: 0,
  trainedSeconds: 0,
  finished: false,
};

/** The cue a phase plays when it begins. */
export function phaseCue(routine: WorkoutRoutine | null, index: number): string {
  if (!routine || routine.phases.length === 0) return 'contract';
  return routine.phases[index]?.cue ?? 'focus';
}

function phaseMs(routine: WorkoutRoutine | null, index: number): number {
  const secs = routine?.phases[index]?.durationSecs ?? 1;
  return Math.max(1, secs) * 1000;
}

/**
 * Advances the run by one frame. Returns the new clock and the cues to play:
 * the next phase's cue at each phase change, "complete" when the last phase
 * of the last cycle ends.
 */
export function advanceRun(
  clock: RunClock,
  routine: WorkoutRoutine | null,
  frameMs: number,
): { clock: RunClock; cues: string[] } {
  if (clock.finished) return { clock, cues: [] };
  const step = Math.min(RUN_MAX_STEP_MS, Math.max(0, frameMs));
  let { cycle, phase, trainedSeconds } = clock;
  const elapsedMs = clock.elapsedMs + step;
  let partialMs = clock.partialMs + step;
  const whole = Math.floor(partialMs / 1000);
  trainedSeconds += whole;
  partialMs -= whole * 1000;

  if (elapsedMs < phaseMs(routine, phase)) {
    return { clock: { cycle, phase, elapsedMs, partialMs, trainedSeconds, finished: false }, cues: [] };
  }
  // A phase boundary: the fraction of a second left over is not counted.
  const phases = routine?.phases.length ?? 0;
  const cycles = Math.max(1, routine?.cycles ?? 1);
  if (phase + 1 < phases) {
    phase += 1;
  } else if (cycle + 1 < cycles) {
    cycle += 1;
    phase = 0;
  } else {
    return {
      clock: { cycle, phase, elapsedMs: 0, partialMs: 0, trainedSeconds, finished: true },
      cues: ['complete'],
    };
  }
  return {
    clock: { cycle, phase, elapsedMs: 0, partialMs: 0, trainedSeconds, finished: false },
    cues: [phaseCue(routine, phase)],
  };
}

/** The run's clock after a pause: the partial second is dropped. */
export function pauseRun(clock: RunClock): RunClock {
  return { ...clock, partialMs: 0 };
}

/** What the run view shows for the current phase. */
export function runDisplay(clock: RunClock, routine: WorkoutRoutine | null) {
  const duration = phaseMs(routine, clock.phase);
  return {
    phaseProgress: Math.min(1, clock.elapsedMs / duration),
    secondsLeft: Math.max(1, Math.ceil((duration - clock.elapsedMs) / 1000)),
  };
}
