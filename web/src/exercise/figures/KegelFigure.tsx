// The pelvic floor, drawn as a schematic pelvis from the front with the
// muscle sling between its anchors: it lifts on a contraction, trembles a
// little while held and sinks back on release.
import type { PhaseCue } from '../types';
import { Arrow, Backdrop, FigureSvg, useFigureUid } from './frame';
import { easeOutCubic, n2, phaseFraction, smoothstep, wave } from './figureMath';
import { ACCENT, BRIGHT_GREEN, CAPTION, FURNITURE, HEAD, WATER } from './palette';

export interface KegelFigureProps {
  cue: PhaseCue;
  progress: number;
  en: boolean;
}

/** How far the sling is lifted, 0 at rest .. 1 fully drawn up. */
export function kegelLevel(cue: PhaseCue, progress: number): number {
  const p = phaseFraction(progress);
  if (cue === 'contract') return easeOutCubic(p);
  if (cue === 'hold') return 1 - 0.03 * wave(p);
  if (cue === 'relax') return 1 - smoothstep(p);
  return 0.25;
}

/** The lowest point of the sling (y): 144 at rest, 50 units higher fully lifted. */
export function kegelApexY(level: number): number {
  return 144 - 50 * level;
}

export function KegelFigure({ cue, progress, en }: KegelFigureProps) {
  const uid = useFigureUid();
  const p = phaseFraction(progress);
  const m = kegelLevel(cue, p);
  const colour = cue === 'relax' ? WATER : cue === 'hold' ? ACCENT : BRIGHT_GREEN;
  const apex = kegelApexY(m);
  const lx = 88 + 4 * m;
  const rx = 192 - 4 * m;
  // A quadratic through the apex at its middle has its control twice as far down.
  const ctrl = n2(2 * apex - 118);
  const sling = `M${n2(lx)} 118Q140 ${ctrl} ${n2(rx)} 118`;
  const pulse = n2(1 + 0.06 * wave(p));
  const sink = 12 * (1 - m);
  return (
    <FigureSvg>
      <Backdrop uid={uid} color={colour} opacity={0.18 + 0.28 * m} />
      <defs>
        <linearGradient id={`${uid}-sling`} gradientUnits="userSpaceOnUse" x1={88} y1={0} x2={192} y2={0}>
          <stop offset="0%" stopColor={colour} stopOpacity={0.35} />
          <stop offset="50%" stopColor={colour} stopOpacity={0.98} />
          <stop offset="100%" stopColor={colour} stopOpacity={0.35} />
        </linearGradient>
      </defs>
      <g stroke={FURNITURE} strokeWidth={5}>
        <path d="M62 52Q56 104 102 136" />
        <path d="M218 52Q224 104 178 136" />
        <path d="M102 136Q140 124 178 136" />
        <path d="M62 52Q92 70 112 62M218 52Q188 70 168 62" strokeWidth={3} opacity={0.7} />
      </g>
      <path d={`${sling}L190 118Q140 174 90 118Z`} fill={colour} fillOpacity={n2(0.1 + 0.18 * m)} stroke="none" />
      <path d="M90 118Q140 174 190 118" stroke={WATER} strokeWidth={1.4} strokeDasharray="4 4" opacity={0.6} />
      <path d={sling} stroke={`url(#${uid}-sling)`} strokeWidth={n2(8 + 5 * m)} />
      <circle cx={n2(lx)} cy={118} r={4.5} fill={HEAD} />
      <circle cx={n2(rx)} cy={118} r={4.5} fill={HEAD} />
      <g transform={`translate(140 38) scale(${pulse}) translate(-140 -38)`}>
        <text x={140} y={24} textAnchor="middle" fontSize={12} fontWeight={700} fill={CAPTION}>
          {en ? 'Pelvic Floor' : '盆底肌'}
        </text>
      </g>
      {cue === 'contract' && (
        <Arrow
          x1={140}
          y1={n2(98 - 14 * m)}
          x2={140}
          y2={n2(70 - 10 * m)}
          color={colour}
          width={2.6}
          opacity={0.45 + 0.55 * m}
        />
      )}
      {cue === 'hold' && (
        <g>
          <circle cx={140} cy={n2((apex + 144) / 2 - 10)} r={3} fill={colour} />
          <circle
            cx={140}
            cy={n2((apex + 144) / 2 - 10)}
            r={n2(10 + 3 * Math.sin(4 * Math.PI * p))}
            stroke={colour}
            strokeWidth={1.8}
          />
        </g>
      )}
      {cue === 'relax' && <Arrow x1={140} y1={n2(62 + sink)} x2={140} y2={n2(84 + sink)} color={WATER} width={2.6} />}
    </FigureSvg>
  );
}
