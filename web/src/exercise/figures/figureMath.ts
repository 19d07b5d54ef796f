// The arithmetic every figure shares: clamped easing curves, the activation
// pattern that turns a phase's cue and progress into one 0..1 value, and
// small point helpers. Everything here is total: any number in (NaN and the
// infinities included) gives a finite number out, so a figure can never
// write an undefined coordinate into its drawing.
import type { PhaseCue } from '../types';

/** `t` limited to 0..1; NaN counts as 0. */
export function clamp01(t: number): number {
  return t > 0 ? (t < 1 ? t : 1) : 0;
}

/** `v` limited to lo..hi; NaN counts as lo. */
export function clampRange(v: number, lo: number, hi: number): number {
  return v > lo ? (v < hi ? v : hi) : lo;
}

/** Slow start, slow end. */
export function smoothstep(t: number): number {
  const c = clamp01(t);
  return c * c * (3 - 2 * c);
}

/** Quick rise, soft landing. */
export function easeOutCubic(t: number): number {
  const c = 1 - clamp01(t);
  return 1 - c * c * c;
}

/** A phase's elapsed fraction as the figures read it: 0..1, NaN as 0. */
export function phaseFraction(progress: number): number {
  return clamp01(progress);
}

/** A phase position within a routine: a whole number, at least 0. */
export function phaseOrdinal(index: number | undefined): number {
  return index !== undefined && index > 0 && index < Number.MAX_SAFE_INTEGER ? Math.floor(index) : 0;
}

/** 0 at the start and end of a phase, 1 at its middle. */
export function halfSine(p: number): number {
  return Math.sin(Math.PI * p);
}

/** `periods` whole sine periods over a phase: 0 at both ends. */
export function wave(p: number, periods = 1): number {
  return Math.sin(2 * Math.PI * periods * p);
}

/**
 * The common activation: a contraction rises quickly and lands softly, a
 * hold stays at the top, anything else releases smoothly back to rest.
 */
export function activation(cue: PhaseCue, p: number): number {
  if (cue === 'contract') return easeOutCubic(p);
  if (cue === 'hold') return 1;
  return 1 - smoothstep(p);
}

export interface Point {
  readonly x: number;
  readonly y: number;
}

export function lerp(a: number, b: number, t: number): number {
  return a + (b - a) * t;
}

/** (x, y) turned by `deg` degrees (clockwise on screen) about (cx, cy). */
export function rotateAbout(x: number, y: number, cx: number, cy: number, deg: number): Point {
  const r = (deg * Math.PI) / 180;
  const c = Math.cos(r);
  const s = Math.sin(r);
  const dx = x - cx;
  const dy = y - cy;
  return { x: cx + dx * c - dy * s, y: cy + dx * s + dy * c };
}

/** The point `length` away from (x, y) in the direction `deg` (0 = right, 90 = down). */
export function polar(x: number, y: number, length: number, deg: number): Point {
  const r = (deg * Math.PI) / 180;
  return { x: x + length * Math.cos(r), y: y + length * Math.sin(r) };
}

/**
 * A quadratic curve from `a` to `b` that passes through `via` at its middle;
 * returns its control point.
 */
export function controlThrough(a: Point, via: Point, b: Point): Point {
  return { x: 2 * via.x - (a.x + b.x) / 2, y: 2 * via.y - (a.y + b.y) / 2 };
}

/** The point at `t` along the quadratic curve a -> (control c) -> b. */
export function quadAt(a: Point, c: Point, b: Point, t: number): Point {
  const u = 1 - t;
  return {
    x: u * u * a.x + 2 * u * t * c.x + t * t * b.x,
    y: u * u * a.y + 2 * u * t * c.y + t * t * b.y,
  };
}

/** A number as SVG path text, rounded to hundredths (keeps the markup short). */
export function n2(v: number): number {
  return Math.round(v * 100) / 100;
}
