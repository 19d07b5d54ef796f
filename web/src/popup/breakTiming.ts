// The timed break of the full-screen overlay: how long it lasts and where in
// the routine a moment of it falls.
import type { RoutinePhase, WorkoutRoutine } from '../exercise';

/** The length of a break without a routine. */
export const DEFAULT_BREAK_MS = 20000;

/** The longest step one frame may take. */
export const BREAK_MAX_STEP_MS = 250;

export interface BreakPlan {
  cycles: number;
  cycleMs: number;
  totalMs: number;
  /** Each phase's length; empty without a routine. */
  phaseMs: readonly number[];
}

export function breakPlan(routine: WorkoutRoutine | null): BreakPlan {
  const phases = routine?.phases ?? [];
  if (!routine || phases.length === 0) {
    return { cycles: 1, cycleMs: DEFAULT_BREAK_MS, totalMs: DEFAULT_BREAK_MS, phaseMs: [] };
  }
  const phaseMs = phases.map((p) => Math.max(1, p.durationSecs) * 1000);
  const cycleMs = phaseMs.reduce((a, b) => a + b, 0);
  const cycles = Math.max(1, routine.cycles || 1);
  return { cycles, cycleMs, totalMs: cycles * cycleMs, phaseMs };
}

export interface BreakPosition {
  /** Seconds left in the whole break. */
  secondsLeft: number;
  /** 0 to 1 over the whole break. */
  overall: number;
  cycle: number;
  /** The current phase; null without a routine. */
  phase: number | null;
  phaseProgress: number;
  phaseSecondsLeft: number;
  over: boolean;
}

export function breakPosition(plan: BreakPlan, elapsedMs: number): BreakPosition {
  const e = Math.min(plan.totalMs, Math.max(0, elapsedMs));
  const over = e >= plan.totalMs;
  const secondsLeft = Math.max(0, Math.ceil((plan.totalMs - e) / 1000));
  const overall = e / plan.totalMs;
  if (plan.phaseMs.length === 0) {
    return { secondsLeft, overall, cycle: 0, phase: null, phaseProgress: overall, phaseSecondsLeft: secondsLeft, over };
  }
  const cycle = Math.min(plan.cycles - 1, Math.floor(e / plan.cycleMs));
  const inCycle = over ? plan.cycleMs : e - cycle * plan.cycleMs;
  let start = 0;
  let phase = plan.phaseMs.length - 1;
  for (let i = 0; i < plan.phaseMs.length; i++) {
    if (start + plan.phaseMs[i]! > inCycle) {
      phase = i;
      break;
    }
    if (i < plan.phaseMs.length - 1) start += plan.phaseMs[i]!;
  }
  const duration = plan.phaseMs[phase]!;
  const offset = Math.min(duration, Math.max(0, inCycle - start));
  return {
    secondsLeft,
    overall,
    cycle,
    phase,
    phaseProgress: Math.min(1, offset / duration),
    phaseSecondsLeft: over ? 0 : Math.max(1, Math.ceil((duration - offset) / 1000)),
    over,
  };
}

/** The phase record at a position, when there is one. */
export function phaseAt(routine: WorkoutRoutine | null, position: BreakPosition): RoutinePhase | undefined {
  return position.phase === null ? undefined : routine?.phases[position.phase];
}
