// The middle joint (knee or elbow) of a limb of two rigid bones whose ends
// are pinned: the classic two-circle intersection, with the distance kept
// inside the reachable range so the limb straightens or folds instead of
// breaking when the ends are too far apart or too close.

export interface LimbJoint {
  readonly kx: number;
  readonly ky: number;
}

function finite(v: number): number {
  return Number.isFinite(v) ? v : 0;
}

/**
 * The joint between a bone of length `l1` starting at (ax, ay) and a bone of
 * length `l2` ending at (bx, by). `bend` picks the side: with +1 and `a` to
 * the left of `b` the joint lies above the line a-b (a knee seen from the
 * side, facing right).
 */
export function solveTwoBoneLimb(
  ax: number,
  ay: number,
  bx: number,
  by: number,
  l1: number,
  l2: number,
  bend = 1,
): LimbJoint {
  const x0 = finite(ax);
  const y0 = finite(ay);
  const dx = finite(bx) - x0;
  const dy = finite(by) - y0;
  const span = Math.hypot(dx, dy);
  const dist = span > 0 && Number.isFinite(span) ? span : 0.001;
  const lo = Math.abs(l1 - l2) + 0.5;
  const hi = l1 + l2 - 0.5;
  let d = Math.min(Math.max(dist, lo), hi);
  if (!(d > 0)) d = 0.001;
  const ux = dx / dist;
  const uy = dy / dist;
  const nx = bend * uy;
  const ny = -bend * ux;
  const a = (l1 * l1 - l2 * l2 + d * d) / (2 * d);
  const h = Math.sqrt(Math.max(0, l1 * l1 - a * a));
  return { kx: finite(x0 + a * ux + h * nx), ky: finite(y0 + a * uy + h * ny) };
}
