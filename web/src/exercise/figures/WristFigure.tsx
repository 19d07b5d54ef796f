// The wrist routines: the prayer stretch, wrist extension and flexion seen
// from the side, wrist circles, the finger fan (tendon glides), the ulnar
// nerve glide and thumb opposition.
import type { PhaseCue } from '../types';
import { Arrow, Backdrop, FigureSvg, Limb, useFigureUid } from './frame';
import { easeOutCubic, halfSine, n2, phaseFraction, phaseOrdinal, polar, wave } from './figureMath';
import { ACCENT, DARKEST, HEAD, LIGHT_BODY, LIMB, TORSO, WATER } from './palette';

export interface WristFigureProps {
  cue: PhaseCue;
  progress: number;
  modeId?: string | null | undefined;
  phaseIndex?: number | undefined;
}

/** The thumb's direction during opposition, degrees: three sweeps between -148 and -54 per phase. */
export function thumbAngle(progress: number): number {
  const p = phaseFraction(progress);
  return 36 - (0.5 + 0.5 * Math.cos(6 * Math.PI * p)) * 94 - 90;
}

/**
 * The hand's turn about the wrist in the side view, degrees (negative =
 * extension, the back of the hand up).
 */
export function wristAngle(cue: PhaseCue, progress: number, circles: boolean): number {
  const p = phaseFraction(progress);
  if (circles) return 32 * wave(p);
  if (cue === 'contract') return -12 - 38 * easeOutCubic(p);
  if (cue === 'hold') return 14 + 34 * halfSine(p);
  return 22 * halfSine(p);
}

const FINGER_LENGTHS = [34, 38, 35, 28] as const;

function ThumbOpposition({ p }: { p: number }) {
  const tip = polar(114, 104, 32, thumbAngle(p));
  const from = polar(114, 104, 32, -148);
  const to = polar(114, 104, 32, -54);
  return (
    <>
      <Limb
        points={[
          [140, 176],
          [140, 132],
        ]}
        color={LIMB}
        width={26}
      />
      <rect x={112} y={84} width={52} height={50} rx={14} fill={LIGHT_BODY} />
      {FINGER_LENGTHS.map((len, i) => {
        const x = 121.5 + 11 * i;
        return (
          <Limb
            key={i}
            points={[
              [x, 88],
              [x, 88 - len],
            ]}
            color={HEAD}
            width={8}
          />
        );
      })}
      <path
        d={`M${n2(from.x)} ${n2(from.y)}A32 32 0 0 1 ${n2(to.x)} ${n2(to.y)}`}
        stroke={ACCENT}
        strokeWidth={1.4}
        strokeDasharray="3 4"
        opacity={0.6}
      />
      <Limb
        points={[
          [114, 104],
          [tip.x, tip.y],
        ]}
        color={DARKEST}
        width={9}
      />
      <circle cx={n2(tip.x)} cy={n2(tip.y)} r={3} fill={ACCENT} />
    </>
  );
}

function UlnarGlide({ p, phaseIndex }: { p: number; phaseIndex: number }) {
  const side = phaseIndex === 1 ? 1 : -1;
  const q = 0.5 - 0.5 * Math.cos(4 * Math.PI * p);
  const shoulder: [number, number] = [140 + 28 * side, 114];
  const elbow: [number, number] = [140 + side * (54 + 14 * q), 122 - 34 * q];
  const hand: [number, number] = [140 + side * (48 - 20 * q), 78 - 22 * q];
  return (
    <>
      <path d="M92 178L90 132Q94 114 112 112L168 112Q186 114 190 132L188 178Z" fill={TORSO} />
      <Limb
        points={[
          [140, 114],
          [140, 80],
        ]}
        color={LIMB}
        width={13}
      />
      <circle cx={140} cy={56} r={22} fill={HEAD} />
      <Limb points={[shoulder, elbow, hand]} color={DARKEST} width={10} />
      <circle cx={n2(hand[0])} cy={n2(hand[1])} r={7} fill={HEAD} />
      <Limb points={[shoulder, elbow, hand]} color={WATER} width={1.6} opacity={0.9} />
      <path
        d={`M${n2(shoulder[0])} ${n2(shoulder[1] + 5)}L${n2(elbow[0])} ${n2(elbow[1] + 5)}L${n2(hand[0])} ${n2(hand[1] + 5)}`}
        stroke={WATER}
        strokeWidth={1.6}
        strokeDasharray="3 3"
      />
      <circle cx={n2(elbow[0])} cy={n2(elbow[1])} r={n2(5 + 3 * q)} fill={ACCENT} fillOpacity={0.45} />
    </>
  );
}

const FAN_BASE_ANGLES = [-38, -16, 0, 15, 30] as const;
const FAN_LENGTHS = [24, 34, 38, 35, 28] as const;

function FingerFan({ p }: { p: number }) {
  const g = 0.5 + 0.5 * Math.cos(6 * Math.PI * p);
  return (
    <>
      <Limb
        points={[
          [140, 176],
          [140, 126],
        ]}
        color={LIMB}
        width={26}
      />
      <rect x={114} y={78} width={54} height={52} rx={16} fill={LIGHT_BODY} />
      {FAN_BASE_ANGLES.map((_, i) => {
        const bx = 122 + 9 * i;
        const by = i === 0 ? 96 : 80;
        return (
          <line
            key={`t${i}`}
            x1={140}
            y1={120}
            x2={bx}
            y2={by}
            stroke={ACCENT}
            strokeWidth={1.2}
            opacity={n2(0.35 + 0.45 * g)}
          />
        );
      })}
      {FAN_BASE_ANGLES.map((angle, i) => {
        const bx = 122 + 9 * i;
        const by = i === 0 ? 96 : 80;
        const tip = polar(bx, by, FAN_LENGTHS[i]! * (0.28 + 0.72 * g), angle * (0.35 + 0.65 * g) - 90);
        return (
          <Limb
            key={`f${i}`}
            points={[
              [bx, by],
              [tip.x, tip.y],
            ]}
            color={i === 0 ? DARKEST : HEAD}
            width={7.5}
          />
        );
      })}
    </>
  );
}

function PrayerStretch({ p }: { p: number }) {
  const s = halfSine(p);
  const y = 118 + 14 * s;
  return (
    <>
      <Limb
        points={[
          [54, y],
          [130, y],
        ]}
        color={LIMB}
        width={15}
      />
      <Limb
        points={[
          [226, y],
          [150, y],
        ]}
        color={LIMB}
        width={15}
      />
      <line
        x1={64}
        y1={n2(y + 6)}
        x2={126}
        y2={n2(y + 6)}
        stroke={ACCENT}
        strokeWidth={2.4}
        opacity={n2(0.55 + 0.45 * s)}
      />
      <line
        x1={154}
        y1={n2(y + 6)}
        x2={216}
        y2={n2(y + 6)}
        stroke={ACCENT}
        strokeWidth={2.4}
        opacity={n2(0.55 + 0.45 * s)}
      />
      <path
        d={`M128 ${n2(y + 6)}L132 ${n2(y - 44)}Q135 ${n2(y - 52)} 139 ${n2(y - 46)}L139 ${n2(y + 6)}Z`}
        fill={HEAD}
      />
      <path
        d={`M152 ${n2(y + 6)}L148 ${n2(y - 44)}Q145 ${n2(y - 52)} 141 ${n2(y - 46)}L141 ${n2(y + 6)}Z`}
        fill={HEAD}
      />
      <Arrow x1={140} y1={150} x2={140} y2={168} color={ACCENT} />
    </>
  );
}

function SideWrist({ theta, circles }: { theta: number; circles: boolean }) {
  const below = theta < 0;
  return (
    <>
      {circles && (
        <circle cx={156} cy={98} r={46} stroke={ACCENT} strokeWidth={1.4} strokeDasharray="4 4" opacity={0.5} />
      )}
      <Limb
        points={[
          [54, 102],
          [154, 98],
        ]}
        color={LIMB}
        width={18}
      />
      <path d={below ? 'M70 113L150 110' : 'M70 91L150 87'} stroke={ACCENT} strokeWidth={2.6} />
      <g transform={`rotate(${n2(theta)} 156 98)`}>
        <path d="M152 89Q176 86 196 90L214 92Q218 98 214 103L196 106Q176 110 152 107Z" fill={HEAD} />
        <path d="M170 106Q178 114 188 112" stroke={DARKEST} strokeWidth={5} />
      </g>
      <circle cx={156} cy={98} r={3} fill={ACCENT} />
    </>
  );
}

export function WristFigure({ cue, progress, modeId = null, phaseIndex = 0 }: WristFigureProps) {
  const uid = useFigureUid();
  const p = phaseFraction(progress);
  const index = phaseOrdinal(phaseIndex);
  let scene;
  if (modeId === 'wrist-ulnar-thumb' && index >= 2) scene = <ThumbOpposition p={p} />;
  else if (modeId === 'wrist-ulnar-thumb') scene = <UlnarGlide p={p} phaseIndex={index} />;
  else if (cue === 'focus' && modeId !== 'wrist-nerve') scene = <FingerFan p={p} />;
  else if (modeId === 'wrist-carpal' && index === 0) scene = <PrayerStretch p={p} />;
  else {
    const circles = modeId === 'wrist-carpal' && index === 3;
    scene = <SideWrist theta={wristAngle(cue, p, circles)} circles={circles} />;
  }
  return (
    <FigureSvg>
      <Backdrop uid={uid} />
      {scene}
    </FigureSvg>
  );
}
