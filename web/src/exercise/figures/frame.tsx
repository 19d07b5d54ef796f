// The frame every figure is drawn on: a 280 x 184 view box in a centred
// 256 x 176 px box, the soft radial glow behind the scene, the label pill,
// arrows and the bits of furniture several scenes share.
import { useId, type ReactNode } from 'react';
import { ACCENT, FURNITURE, FURNITURE_LEGS, PILL_TEXT } from './palette';
import { n2, type Point } from './figureMath';

export const VIEW_W = 280;
export const VIEW_H = 184;

/**
 * A prefix for the ids of one figure instance's gradients and clip paths,
 * fixed for its life. Only letters, digits, "_" and "-" survive, so the ids
 * stay valid inside `url(#…)` whatever the renderer's id looks like.
 */
export function useFigureUid(): string {
  return `mvf${useId().replace(/[^A-Za-z0-9_-]/g, '')}`;
}

export function FigureSvg({ children }: { children: ReactNode }) {
  return (
    <svg
      viewBox={`0 0 ${VIEW_W} ${VIEW_H}`}
      width={256}
      height={176}
      aria-hidden="true"
      style={{ display: 'block', margin: '0 auto', maxWidth: '100%', maxHeight: '100%' }}
      fill="none"
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      {children}
    </svg>
  );
}

/** The rounded backdrop with a radial glow of `color`, strongest at the centre. */
export function Backdrop({ uid, color = ACCENT, opacity = 0.2 }: { uid: string; color?: string; opacity?: number }) {
  const id = `${uid}-bg`;
  return (
    <>
      <defs>
        <radialGradient id={id} cx="50%" cy="50%" r="60%">
          <stop offset="0%" stopColor={color} stopOpacity={n2(opacity)} />
          <stop offset="100%" stopColor={color} stopOpacity={0} />
        </radialGradient>
      </defs>
      <rect x={8} y={6} width={264} height={172} rx={18} fill={`url(#${id})`} />
    </>
  );
}

/** A small white rounded label, centred text of 9.5 px. */
export function LabelPill({ x, y, width, label }: { x: number; y: number; width: number; label: string }) {
  return (
    <g>
      <rect
        x={x}
        y={y}
        width={width}
        height={18}
        rx={9}
        fill="#FFFFFF"
        fillOpacity={0.88}
        stroke="rgba(148,163,184,0.22)"
        strokeWidth={1}
      />
      <text x={x + width / 2} y={y + 12.5} textAnchor="middle" fontSize={9.5} fontWeight={600} fill={PILL_TEXT}>
        {label}
      </text>
    </g>
  );
}

/** A caption in the figures' small text. */
export function Caption({
  x,
  y,
  children,
  color,
  anchor = 'middle',
  size = 9,
  opacity,
}: {
  x: number;
  y: number;
  children: ReactNode;
  color: string;
  anchor?: 'start' | 'middle' | 'end';
  size?: number;
  opacity?: number;
}) {
  return (
    <text
      x={n2(x)}
      y={n2(y)}
      textAnchor={anchor}
      fontSize={size}
      fontWeight={600}
      fill={color}
      {...(opacity === undefined ? {} : { opacity: n2(opacity) })}
    >
      {children}
    </text>
  );
}

/** A straight arrow from (x1, y1) to its head at (x2, y2). */
export function Arrow({
  x1,
  y1,
  x2,
  y2,
  color,
  width = 2.2,
  head = 5,
  opacity,
}: {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  color: string;
  width?: number;
  head?: number;
  opacity?: number;
}) {
  const dx = x2 - x1;
  const dy = y2 - y1;
  const len = Math.hypot(dx, dy) || 1;
  const ux = dx / len;
  const uy = dy / len;
  // The two barbs, swept back from the tip at about 35 degrees.
  const bx = x2 - ux * head;
  const by = y2 - uy * head;
  const px = -uy * head * 0.7;
  const py = ux * head * 0.7;
  const d =
    `M${n2(x1)} ${n2(y1)}L${n2(x2)} ${n2(y2)}` +
    `M${n2(bx + px)} ${n2(by + py)}L${n2(x2)} ${n2(y2)}L${n2(bx - px)} ${n2(by - py)}`;
  return <path d={d} stroke={color} strokeWidth={width} {...(opacity === undefined ? {} : { opacity: n2(opacity) })} />;
}

/** The floor line of a side view. */
export function Floor({ y = 158, x1 = 24, x2 = 256 }: { y?: number; x1?: number; x2?: number }) {
  return <line x1={x1} y1={y} x2={x2} y2={y} stroke={FURNITURE} strokeWidth={2} opacity={0.55} />;
}

/**
 * A chair seen from the side, facing right: a seat from `x1` to `x2` at
 * height `seatY`, its back rising at `x1`, legs down to the floor.
 */
export function SideChair({
  x1,
  x2,
  seatY,
  floorY = 158,
  backTop,
}: {
  x1: number;
  x2: number;
  seatY: number;
  floorY?: number;
  backTop?: number;
}) {
  const top = backTop ?? seatY - 56;
  return (
    <g>
      <line x1={x1 + 3} y1={seatY + 4} x2={x1 + 3} y2={floorY} stroke={FURNITURE_LEGS} strokeWidth={3} />
      <line x1={x2 - 3} y1={seatY + 4} x2={x2 - 3} y2={floorY} stroke={FURNITURE_LEGS} strokeWidth={3} />
      <line x1={x1} y1={seatY + 2} x2={x1} y2={top} stroke={FURNITURE} strokeWidth={5} />
      <rect x={x1 - 2} y={seatY} width={x2 - x1 + 4} height={6} rx={3} fill={FURNITURE} />
    </g>
  );
}

/** A desk top from `x1` to `x2` at height `topY`, its legs down to the floor. */
export function Desk({ x1, x2, topY, floorY = 158 }: { x1: number; x2: number; topY: number; floorY?: number }) {
  return (
    <g>
      <line x1={x1 + 6} y1={topY + 4} x2={x1 + 6} y2={floorY} stroke={FURNITURE_LEGS} strokeWidth={3} />
      <line x1={x2 - 6} y1={topY + 4} x2={x2 - 6} y2={floorY} stroke={FURNITURE_LEGS} strokeWidth={3} />
      <rect x={x1} y={topY} width={x2 - x1} height={6} rx={3} fill={FURNITURE} />
    </g>
  );
}

/** A thick rounded stroke through the given points (a limb, a neck, a torso line). */
export function Limb({
  points,
  color,
  width,
  opacity,
}: {
  points: readonly (readonly [number, number])[];
  color: string;
  width: number;
  opacity?: number;
}) {
  let d = '';
  for (let i = 0; i < points.length; i += 1) {
    const pt = points[i]!;
    d += `${i === 0 ? 'M' : 'L'}${n2(pt[0])} ${n2(pt[1])}`;
  }
  return <path d={d} stroke={color} strokeWidth={width} {...(opacity === undefined ? {} : { opacity: n2(opacity) })} />;
}

/** A foot as a filled wedge from the ankle down to the heel and out to the toes. */
export function Foot({
  ankle,
  heel,
  toe,
  color,
  opacity,
}: {
  ankle: Point;
  heel: Point;
  toe: Point;
  color: string;
  opacity?: number;
}) {
  return (
    <path
      d={`M${n2(ankle.x)} ${n2(ankle.y)}L${n2(heel.x)} ${n2(heel.y)}L${n2(toe.x)} ${n2(toe.y)}Z`}
      fill={color}
      stroke={color}
      strokeWidth={5}
      {...(opacity === undefined ? {} : { opacity: n2(opacity) })}
    />
  );
}
