// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { solveTwoBoneLimb } from './solveTwoBoneLimb';

const dist = (x1: number, y1: number, x2: number, y2: number) => Math.hypot(x2 - x1, y2 - y1);

describe('solveTwoBoneLimb', () => {
  it('puts the joint where both bones meet, on the side the bend picks', () => {
    // A 3-4-5 triangle on each side of a 60-long base.
    expect(solveTwoBoneLimb(0, 0, 60, 0, 50, 50, 1)).toEqual({ kx: 30, ky: -40 });
    const below = solveTwoBoneLimb(0, 0, 60, 0, 50, 50, -1);
    expect(below.kx).toBeCloseTo(30, 9);
    expect(below.ky).toBeCloseTo(40, 9);
  });

  it.each([
    ['a seated hip and ankle', 106, 108, 160, 152, 44, 44],
    ['a standing hip and ankle', 154, 78, 160, 152, 44, 44],
    ['unequal bones', 82, 92, 149, 139, 68, 56],
  ])('keeps both bone lengths for reachable ends: %s', (_, ax, ay, bx, by, l1, l2) => {
    const { kx, ky } = solveTwoBoneLimb(ax, ay, bx, by, l1, l2, 1);
    expect(dist(ax, ay, kx, ky)).toBeCloseTo(l1, 6);
    expect(dist(kx, ky, bx, by)).toBeCloseTo(l2, 6);
  });

  it('bends a side-view knee up and forward of the hip-ankle line', () => {
    const hip = { x: 106, y: 108 };
    const ankle = { x: 160, y: 152 };
    const { kx, ky } = solveTwoBoneLimb(hip.x, hip.y, ankle.x, ankle.y, 44, 44, 1);
    // Above the line through hip and ankle (screen y grows downward), and ahead of the hip.
    const lineY = hip.y + ((kx - hip.x) * (ankle.y - hip.y)) / (ankle.x - hip.x);
    expect(ky).toBeLessThan(lineY);
    expect(kx).toBeGreaterThan(hip.x);
  });

  it('keeps a limb whose end is out of reach almost straight, toward the end', () => {
    const { kx, ky } = solveTwoBoneLimb(0, 0, 300, 0, 50, 50, 1);
    // The distance is taken as 99.5: the joint sits 49.75 along and about 5 off the line.
    expect(kx).toBeCloseTo(49.75, 6);
    expect(ky).toBeCloseTo(-Math.sqrt(50 * 50 - 49.75 * 49.75), 6);
  });

  it('folds a limb whose ends are too close only as far as the bones allow', () => {
    const { kx, ky } = solveTwoBoneLimb(0, 0, 5, 0, 50, 20, 1);
    // The distance is taken as |50 - 20| + 0.5, along the real direction.
    const d = 30.5;
    const a = (50 * 50 - 20 * 20 + d * d) / (2 * d);
    expect(kx).toBeCloseTo(a, 6);
    expect(ky).toBeCloseTo(-Math.sqrt(50 * 50 - a * a), 6);
  });

  it.each([
    ['both ends at one point', [10, 10, 10, 10, 44, 44]],
    ['both ends at one point, unequal bones', [0, 0, 0, 0, 68, 56]],
    ['a bone of length 0', [0, 0, 40, 0, 0, 30]],
    ['non-finite ends', [Number.NaN, 0, Number.POSITIVE_INFINITY, 5, 44, 44]],
  ] as const)('gives a finite joint for %s', (_, args) => {
    const [ax, ay, bx, by, l1, l2] = args;
    const { kx, ky } = solveTwoBoneLimb(ax, ay, bx, by, l1, l2);
    expect(Number.isFinite(kx)).toBe(true);
    expect(Number.isFinite(ky)).toBe(true);
  });
});
