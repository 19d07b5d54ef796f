// @vitest-environment node
// Every routine of the library drawn through each of its phases: no number
// in a drawing is ever undefined or infinite, whatever the inputs, and no
// shape jumps within a phase except where the drawing says it does (flow
// dots that start again from the bottom).
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { LIBRARY_KINDS, libraryFor } from '../index';
import type { PhaseCue } from '../types';
import { ExerciseFigure } from './ExerciseFigure';
import { easeOutCubic, smoothstep } from './figureMath';

const NUMBER = /-?\d+(?:\.\d+)?(?:e-?\d+)?/g;
const COLOUR = /#[0-9A-Fa-f]{3,8}\b|rgba?\([^)]*\)/g;
const CUES: readonly PhaseCue[] = ['contract', 'hold', 'relax', 'focus'];
const library = libraryFor('en');
const ROUTINES = LIBRARY_KINDS.flatMap((kind) => library[kind].modes.map((mode) => ({ kind, mode })));

interface Frame {
  numbers: number[];
}

function frame(kind: string, modeId: string, cue: PhaseCue, phaseIndex: number, p: number): Frame {
  const html = renderToStaticMarkup(
    <ExerciseFigure kind={kind} modeId={modeId} cue={cue} phaseIndex={phaseIndex} phaseProgress={p} locale="en" />,
  );
  // Colours change at thresholds by design; only positions, sizes, angles and readouts count.
  const geometry = html.replace(COLOUR, '');
  return { numbers: (geometry.match(NUMBER) ?? []).map(Number) };
}

/**
 * The largest change of any number between two drawings with the same count
 * of numbers (a shape that changes only its colour still counts); -1 when a
 * shape appeared or went away.
 */
function largestChange(a: Frame, b: Frame): number {
  if (a.numbers.length !== b.numbers.length) return -1;
  let most = 0;
  for (let i = 0; i < a.numbers.length; i += 1) most = Math.max(most, Math.abs(a.numbers[i]! - b.numbers[i]!));
  return most;
}

/** Where the rising curve `f` reaches `y` on 0..1. */
function reaching(f: (p: number) => number, y: number): number {
  let lo = 0;
  let hi = 1;
  for (let i = 0; i < 50; i += 1) {
    const mid = (lo + hi) / 2;
    if (f(mid) < y) lo = mid;
    else hi = mid;
  }
  return lo;
}

/**
 * Where within a phase a figure changes at once on purpose: flow dots that
 * start again from the bottom (the seated calf's at (24p) mod 16, the
 * standing calf's at (16p) mod 12, the under-desk dots at (p + 0.5k) mod 1);
 * arrows that turn round at a threshold (the sit-to-stand arrow as the rise
 * passes one half, the belly arrow as the breath passes 0.45, both on the
 * way up, E(p), and down, 1 - S(p)); the wrist's tendon line changing sides
 * as the circling hand passes straight.
 */
const PLANNED_JUMPS: Readonly<Record<string, readonly number[]>> = {
  'calf-seated': [2 / 3],
  'calf-standing': [0.75],
  'ankle-dvt-pump': [0.5, 1],
  'squat-chair': [reaching(easeOutCubic, 0.5), reaching(smoothstep, 0.5)],
  'breath-diaphragm': [reaching(easeOutCubic, 0.45), reaching(smoothstep, 0.55)],
  'wrist-carpal': [0.5],
};

const STEPS = 240;
/** Rounded readouts (a percentage, a height in mm) step by 1; a jump moves more. */
const JUMP = 1.5;

/**
 * Narrows a step whose numbers change by more than JUMP down to a width of
 * 1/(STEPS·4096) of the phase: a continuous motion shrinks away, a jump stays.
 */
function jumpsWithin(draw: (p: number) => Frame): number[] {
  const jumps: number[] = [];
  let prev = draw(0);
  for (let i = 1; i <= STEPS; i += 1) {
    const next = draw(i / STEPS);
    if (largestChange(prev, next) > JUMP) {
      let lo = (i - 1) / STEPS;
      let hi = i / STEPS;
      let a = prev;
      let b = next;
      for (let k = 0; k < 12; k += 1) {
        const mid = (lo + hi) / 2;
        const m = draw(mid);
        const left = largestChange(a, m);
        const right = largestChange(m, b);
        if (left >= right) {
          hi = mid;
          b = m;
        } else {
          lo = mid;
          a = m;
        }
      }
      if (largestChange(a, b) > JUMP) jumps.push((lo + hi) / 2);
    }
    prev = next;
  }
  return jumps;
}

describe('every routine, phase by phase', () => {
  it.each(ROUTINES.map(({ kind, mode }) => [mode.id, kind, mode] as const))(
    '%s moves without a jump except where planned',
    (id, kind, mode) => {
      const found: number[] = [];
      mode.phases.forEach((phase, index) => {
        found.push(...jumpsWithin((p) => frame(kind, id, phase.cue, index, p)));
      });
      const planned = PLANNED_JUMPS[id] ?? [];
      for (const at of found) {
        expect(
          planned.some((q) => Math.abs(q - at) < 1e-3),
          `${id}: a jump at p = ${at.toFixed(4)}`,
        ).toBe(true);
      }
    },
  );
});

describe('finite drawings for any input', () => {
  const progresses = [-2, -0.01, 0, 0.5, 1, 1.01, 7, Number.NaN, Number.POSITIVE_INFINITY, Number.NEGATIVE_INFINITY];
  const phaseIndexes = [0, 1, 2, 3, 6, 99, -1, 2.5, Number.NaN];
  const kinds = [...LIBRARY_KINDS, 'hydration', 'custom'];

  it.each(kinds)('%s', (kind) => {
    const modeIds = [null, 'no-such-routine', ...(library[kind as keyof typeof library]?.modes.map((m) => m.id) ?? [])];
    // Every bad progress with every phase index, and every bad phase index mid-phase.
    const inputs = [
      ...progresses.map((p, i) => [p, phaseIndexes[i % phaseIndexes.length]!] as const),
      ...phaseIndexes.map((phaseIndex) => [0.5, phaseIndex] as const),
    ];
    for (const modeId of modeIds)
      for (const cue of [...CUES, 'stretch' as PhaseCue])
        for (const [p, phaseIndex] of inputs)
          for (const [waterRatio, privacyMode] of [
            [Number.NaN, false],
            [0.5, true],
          ] as const) {
            const html = renderToStaticMarkup(
              <ExerciseFigure
                kind={kind}
                modeId={modeId}
                cue={cue}
                phaseProgress={p}
                phaseIndex={phaseIndex}
                waterRatio={waterRatio}
                privacyMode={privacyMode}
              />,
            );
            if (/NaN|Infinity|undefined/.test(html)) {
              throw new Error(`${kind} ${modeId} ${cue} p=${p} phase ${phaseIndex}: ${html}`);
            }
          }
  });
});

describe('ids of gradients and clip paths', () => {
  it('are plain, defined in the same figure and never shared by two figures on a page', () => {
    const html = renderToStaticMarkup(
      <>
        {ROUTINES.flatMap(({ kind, mode }) =>
          mode.phases.map((phase, i) => (
            <ExerciseFigure
              key={`${mode.id}-${i}`}
              kind={kind}
              modeId={mode.id}
              cue={phase.cue}
              phaseIndex={i}
              phaseProgress={0.5}
            />
          )),
        )}
        <ExerciseFigure kind="hydration" cue="focus" phaseProgress={0} />
        <ExerciseFigure kind="custom" cue="hold" phaseProgress={0.5} />
      </>,
    );
    const defined = [...html.matchAll(/ id="([^"]*)"/g)].map((m) => m[1]!);
    expect(defined.length).toBeGreaterThan(0);
    expect(new Set(defined).size).toBe(defined.length);
    for (const svg of html.split('<svg').slice(1)) {
      for (const [, ref] of svg.matchAll(/url\(#([^)]*)\)/g)) {
        expect(ref).toMatch(/^[A-Za-z0-9_-]+$/);
        expect(svg).toContain(` id="${ref}"`);
      }
    }
  });
});
