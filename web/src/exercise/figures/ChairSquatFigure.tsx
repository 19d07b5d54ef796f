// The chair squats, seen from the side with the chair on the left: the
// sit-to-stand (seated to standing) and the hover half-squat, which never
// touches the seat.
import type { PhaseCue } from '../types';
import { Arrow, Backdrop, Caption, FigureSvg, Floor, LabelPill, Limb, SideChair, useFigureUid } from './frame';
import { easeOutCubic, lerp, n2, phaseFraction, smoothstep, wave } from './figureMath';
import { solveTwoBoneLimb } from './solveTwoBoneLimb';
import { ACCENT, DARKEST, HEAD, LIGHT_BODY, LIMB, TORSO, WATER } from './palette';

export interface ChairSquatFigureProps {
  cue: PhaseCue;
  progress: number;
  modeId?: string | null | undefined;
  en: boolean;
}

const ANKLE = { x: 160, y: 152 };
const TOE = { x: 178, y: 154 };
const STANDING_HIP = { x: 154, y: 78 };

/** How far up the person is: 0 seated .. 1 standing. */
export function squatRise(cue: PhaseCue, progress: number, hover: boolean): number {
  const p = phaseFraction(progress);
  if (hover) {
    if (cue === 'contract') return 1 - 0.72 * easeOutCubic(p);
    if (cue === 'hold') return 0.28 + 0.03 * wave(p);
    return 0.28 + 0.72 * smoothstep(p);
  }
  if (cue === 'contract') return easeOutCubic(p);
  if (cue === 'hold') return 1;
  return 1 - smoothstep(p);
}

/** Whether the legs are working hard at this rise (low in the hover, high in the stand). */
export function squatWorking(rise: number, hover: boolean): boolean {
  return hover ? rise < 0.5 : rise > 0.65;
}

function Leg({
  hip,
  knee,
  opacity,
}: {
  hip: { x: number; y: number };
  knee: { kx: number; ky: number };
  opacity?: number;
}) {
  return (
    <g {...(opacity === undefined ? {} : { opacity })}>
      <Limb
        points={[
          [hip.x, hip.y],
          [knee.kx, knee.ky],
        ]}
        color={LIMB}
        width={14}
      />
      <Limb
        points={[
          [knee.kx, knee.ky],
          [ANKLE.x, ANKLE.y],
        ]}
        color={LIMB}
        width={11}
      />
      <Limb
        points={[
          [ANKLE.x - 4, ANKLE.y + 2],
          [TOE.x, TOE.y],
        ]}
        color={DARKEST}
        width={7}
      />
    </g>
  );
}

export function ChairSquatFigure({ cue, progress, modeId = null, en }: ChairSquatFigureProps) {
  const uid = useFigureUid();
  const hover = modeId === 'squat-hover';
  const x = squatRise(cue, progress, hover);
  const working = squatWorking(x, hover);
  const colour = working ? ACCENT : WATER;
  const seat = hover ? { x: 114, y: 102 } : { x: 106, y: 108 };
  const hip = { x: lerp(seat.x, STANDING_HIP.x, x), y: lerp(seat.y, STANDING_HIP.y, x) };
  const knee = solveTwoBoneLimb(hip.x, hip.y, ANKLE.x, ANKLE.y, 44, 44, 1);
  const lean = 16 * (1 - x);
  const shoulder = { x: hip.x + lean, y: hip.y - 38 };
  const hand = { x: shoulder.x + 12 + 32 * (1 - x), y: shoulder.y + 26 - 20 * (1 - x) };
  const up = x > 0.5;
  return (
    <FigureSvg>
      <Backdrop uid={uid} color={colour} />
      <Floor />
      <SideChair x1={54} x2={110} seatY={116} />
      {hover && x < 0.5 && (
        <line x1={100} y1={110} x2={128} y2={110} stroke={WATER} strokeWidth={1.6} strokeDasharray="4 3" />
      )}
      <g transform="translate(-5 0)">
        <Leg hip={hip} knee={knee} opacity={0.45} />
      </g>
      <Limb
        points={[
          [hip.x, hip.y],
          [shoulder.x, shoulder.y],
        ]}
        color={TORSO}
        width={22}
      />
      <circle cx={n2(hip.x)} cy={n2(hip.y)} r={working ? 13 : 9} fill={colour} fillOpacity={working ? 0.36 : 0.14} />
      <Leg hip={hip} knee={knee} />
      <Limb
        points={[
          [hip.x, hip.y - 3],
          [knee.kx, knee.ky - 3],
        ]}
        color={colour}
        width={4}
        opacity={working ? 0.92 : 0.45}
      />
      <circle cx={n2(shoulder.x + 2)} cy={n2(shoulder.y - 14)} r={12} fill={HEAD} />
      <Limb
        points={[
          [shoulder.x, shoulder.y + 4],
          [hand.x, hand.y],
        ]}
        color={DARKEST}
        width={8}
      />
      <circle cx={n2(hand.x)} cy={n2(hand.y)} r={4} fill={LIGHT_BODY} />
      <LabelPill
        x={16}
        y={12}
        width={86}
        label={hover ? (en ? '45° Hover' : '悬停半蹲') : en ? 'Sit-to-Stand' : '椅式起坐'}
      />
      {up ? (
        <Arrow x1={198} y1={66} x2={198} y2={40} color={colour} width={2.6} />
      ) : (
        <Arrow x1={198} y1={40} x2={198} y2={66} color={colour} width={2.6} />
      )}
      <Caption x={198} y={82} color={colour}>
        {working ? (en ? 'GLUT4' : '臀腿激活') : en ? 'Control' : '慢落触椅'}
      </Caption>
    </FigureSvg>
  );
}
