// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { activation, easeOutCubic, phaseOrdinal, smoothstep } from './figureMath';

describe('the easing curves', () => {
  it.each([
    [-1, 0, 0],
    [0, 0, 0],
    [0.25, 0.15625, 0.578125],
    [0.5, 0.5, 0.875],
    [1, 1, 1],
    [3, 1, 1],
    [Number.NaN, 0, 0],
  ])('at %s: smoothstep %s, easeOutCubic %s', (t, s, e) => {
    expect(smoothstep(t)).toBeCloseTo(s, 12);
    expect(easeOutCubic(t)).toBeCloseTo(e, 12);
  });
});

describe('the common activation', () => {
  it.each([
    ['contract', 0, 0],
    ['contract', 0.5, 0.875],
    ['contract', 1, 1],
    ['hold', 0, 1],
    ['hold', 0.7, 1],
    ['relax', 0, 1],
    ['relax', 0.5, 0.5],
    ['relax', 1, 0],
  ] as const)('%s at %s is %s', (cue, p, a) => {
    expect(activation(cue, p)).toBeCloseTo(a, 12);
  });
});

describe('phaseOrdinal', () => {
  it.each([
    [3, 3],
    [2.7, 2],
    [-1, 0],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
    [undefined, 0],
  ])('reads %s as phase %s', (input, expected) => {
    expect(phaseOrdinal(input)).toBe(expected);
  });
});
