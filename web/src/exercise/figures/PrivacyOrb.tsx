// The neutral breathing orb shown instead of any body figure in privacy mode
// (and for kinds that have no figure): six petals that gather and turn with
// the phase, and a ring that fills as the phase runs.
import type { PhaseCue } from '../types';
import { Backdrop, FigureSvg, useFigureUid } from './frame';
import { n2, phaseFraction, smoothstep, wave } from './figureMath';
import { ACCENT, BLUE_GREY, BRIGHT_GREEN, HIGHLIGHT, LIGHT_BLUE_2, TEAL, WATER } from './palette';

const CX = 140;
const CY = 92;
const RING_R = 68;
/** The dash pattern of the progress ring: `ORB_RING_FULL`·p drawn of every `ORB_RING_PATTERN`. */
export const ORB_RING_FULL = 427;
export const ORB_RING_PATTERN = 430;

export interface OrbPose {
  /** 0 spread out .. 1 gathered. */
  readonly level: number;
  /** Turn of the petals, degrees. */
  readonly rotation: number;
  readonly main: string;
  readonly second: string;
  /** Drawn length of the progress ring's dash. */
  readonly ringDash: number;
}

export function orbPose(cue: PhaseCue, progress: number): OrbPose {
  const p = phaseFraction(progress);
  const u = smoothstep(p);
  switch (cue) {
    case 'contract':
      return { level: u, rotation: 32 * u, main: ACCENT, second: WATER, ringDash: ORB_RING_FULL * p };
    case 'hold':
      return {
        level: 1 - 0.04 * wave(p),
        rotation: 32 + 12 * p,
        main: LIGHT_BLUE_2,
        second: BRIGHT_GREEN,
        ringDash: ORB_RING_FULL * p,
      };
    case 'relax':
      return { level: 1 - u, rotation: 44 - 44 * u, main: BLUE_GREY, second: WATER, ringDash: ORB_RING_FULL * p };
    default:
      return {
        level: 0.45 + 0.25 * wave(p),
        rotation: 44 - 44 * u,
        main: TEAL,
        second: ACCENT,
        ringDash: ORB_RING_FULL * p,
      };
  }
}

const PETAL_ANGLES = [0, 60, 120, 180, 240, 300].map((deg) => (deg * Math.PI) / 180);

export function PrivacyOrb({ cue, progress }: { cue: PhaseCue; progress: number }) {
  const uid = useFigureUid();
  const { level: m, rotation, main: g, second: nc, ringDash } = orbPose(cue, progress);
  const petalR = n2(31 - 6 * m);
  const reach = 22 - 14 * m;
  return (
    <FigureSvg>
      <Backdrop uid={uid} color={g} opacity={0.12} />
      <defs>
        <radialGradient id={`${uid}-amb`}>
          <stop offset="0%" stopColor={g} stopOpacity={0.34} />
          <stop offset="58%" stopColor={nc} stopOpacity={0.1} />
          <stop offset="100%" stopColor={g} stopOpacity={0} />
        </radialGradient>
        <linearGradient id={`${uid}-petal`} x1="0" y1="0" x2="1" y2="1">
          <stop offset="0%" stopColor={g} stopOpacity={0.58} />
          <stop offset="100%" stopColor={nc} stopOpacity={0.28} />
        </linearGradient>
      </defs>
      <circle cx={CX} cy={CY} r={84} fill={`url(#${uid}-amb)`} />
      <circle cx={CX} cy={CY} r={RING_R} stroke="rgba(148,163,184,0.18)" strokeWidth={1.5} strokeDasharray="3 5" />
      <circle
        cx={CX}
        cy={CY}
        r={RING_R}
        stroke={g}
        strokeWidth={2}
        strokeOpacity={0.7}
        strokeLinecap="butt"
        strokeDasharray={`${n2(ringDash)} ${n2(ORB_RING_PATTERN - ringDash)}`}
        transform={`rotate(-90 ${CX} ${CY})`}
      />
      {/* Screen blending among the petals only: over the light stage it would wash them out. */}
      <g transform={`rotate(${n2(rotation)} ${CX} ${CY})`} style={{ isolation: 'isolate' }}>
        {PETAL_ANGLES.map((a, i) => (
          <circle
            key={i}
            cx={n2(CX + reach * Math.sin(a))}
            cy={n2(CY - reach * Math.cos(a))}
            r={petalR}
            fill={`url(#${uid}-petal)`}
            stroke={nc}
            strokeOpacity={0.35}
            strokeWidth={1}
            style={{ mixBlendMode: 'screen' }}
          />
        ))}
      </g>
      <circle cx={CX} cy={CY} r={n2(10 + 6 * m)} fill={g} fillOpacity={0.35} stroke={nc} strokeWidth={1.8} />
      <circle cx={CX} cy={CY} r={4} fill={HIGHLIGHT} fillOpacity={0.9} />
    </FigureSvg>
  );
}
