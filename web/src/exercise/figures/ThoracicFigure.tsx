// The mid-back routines: the seated cross-knee twist (front view, the
// shoulders turning over a pelvis that never moves) and the wall angel
// (arms sliding from a W up to a Y against a wall).
import type { PhaseCue } from '../types';
import { Backdrop, Caption, FigureSvg, Limb, useFigureUid } from './frame';
import { easeOutCubic, n2, phaseFraction, phaseOrdinal, smoothstep } from './figureMath';
import { ACCENT, CAPTION, DARKEST, HEAD, LIGHT_BODY, LIMB, PUPIL, TORSO, WATER } from './palette';

export interface ThoracicFigureProps {
  cue: PhaseCue;
  progress: number;
  modeId?: string | null | undefined;
  phaseIndex?: number | undefined;
  en: boolean;
}

export interface TwistPose {
  /** -1 turning left, +1 right, 0 facing ahead. */
  readonly direction: -1 | 0 | 1;
  /** 0..1 of the turn. */
  readonly turn: number;
  /** How far the chest is lifted, units. */
  readonly lift: number;
  readonly turning: boolean;
}

export function twistPose(cue: PhaseCue, progress: number, phaseIndex: number | undefined): TwistPose {
  const p = phaseFraction(progress);
  const index = phaseOrdinal(phaseIndex);
  const turning = cue === 'hold';
  const direction = index === 1 ? -1 : index === 3 ? 1 : 0;
  return {
    direction,
    turn: turning ? easeOutCubic(Math.min(1, 1.5 * p)) : 0,
    lift: turning ? 4 : 5 * smoothstep(p),
    turning,
  };
}

function WallAngel({ g }: { g: number }) {
  const arm = (m: 1 | -1) => (
    <Limb
      points={[
        [140 + m * 28, 80],
        [140 + m * (40 + 6 * g), 104 - 22 * g],
        [140 + m * (46 + 12 * g), 72 - 38 * g],
      ]}
      color={DARKEST}
      width={9}
    />
  );
  return (
    <>
      {[76, 108, 140, 172, 204].map((x) => (
        <line
          key={x}
          x1={x}
          y1={14}
          x2={x}
          y2={172}
          stroke={LIGHT_BODY}
          strokeWidth={1.2}
          strokeDasharray="3 6"
          opacity={0.6}
        />
      ))}
      <path d="M110 176L108 94Q110 78 124 76L156 76Q170 78 172 94L170 176Z" fill={TORSO} />
      <path d="M140 88L152 104L140 120L128 104Z" fill={ACCENT} fillOpacity={n2(0.22 + 0.35 * g)} />
      <circle cx={140} cy={56} r={17} fill={HEAD} />
      {arm(-1)}
      {arm(1)}
    </>
  );
}

function SeatedTwist({ pose, en }: { pose: TwistPose; en: boolean }) {
  const { direction: e, turn: g, lift: n, turning } = pose;
  const shift = 14 * e * g;
  const left = { x: 110 + shift, y: 74 - n };
  const right = { x: 170 + shift, y: 74 - n };
  // Hands cross only when the turn has a side (a hold outside the twist's own phases has none).
  const crossing = turning && e !== 0;
  // Turning right, the left hand crosses to the right knee and the right hand reaches back.
  const crossFrom = e > 0 ? left : right;
  const backFrom = e > 0 ? right : left;
  const knee = e > 0 ? 160 : 120;
  return (
    <>
      <line x1={140} y1={14} x2={140} y2={176} stroke={WATER} strokeWidth={1.2} strokeDasharray="4 4" opacity={0.5} />
      <Limb
        points={[
          [124, 130],
          [120, 146],
          [118, 170],
        ]}
        color={LIMB}
        width={13}
      />
      <Limb
        points={[
          [156, 130],
          [160, 146],
          [162, 170],
        ]}
        color={LIMB}
        width={13}
      />
      <path
        d={`M118 118L${n2(left.x + 4)} ${n2(left.y + 8)}Q${n2(left.x + 6)} ${n2(left.y)} ${n2(left.x + 14)} ${n2(left.y)}L${n2(right.x - 14)} ${n2(right.y)}Q${n2(right.x - 6)} ${n2(right.y)} ${n2(right.x - 4)} ${n2(right.y + 8)}L162 118Z`}
        fill={TORSO}
      />
      <rect x={114} y={118} width={52} height={12} rx={4} fill={WATER} fillOpacity={0.8} />
      {turning ? (
        <>
          <ellipse cx={140} cy={95} rx={38} ry={11} stroke={ACCENT} strokeOpacity={0.88} strokeWidth={2.2} />
          <circle cx={140 + 34 * e} cy={95} r={3.5} fill={ACCENT} />
        </>
      ) : (
        <ellipse
          cx={140}
          cy={95}
          rx={38}
          ry={11}
          stroke={WATER}
          strokeOpacity={0.45}
          strokeWidth={1.6}
          strokeDasharray="4 4"
        />
      )}
      <line x1={n2(left.x)} y1={n2(left.y)} x2={n2(right.x)} y2={n2(right.y)} stroke={DARKEST} strokeWidth={4} />
      {crossing ? (
        <>
          <Limb
            points={[
              [crossFrom.x, crossFrom.y],
              [140 + 4 * e, 112],
              [knee, 140],
            ]}
            color={DARKEST}
            width={8}
          />
          <Limb
            points={[
              [backFrom.x, backFrom.y],
              [backFrom.x + 16 * e, 100],
              [140 + 44 * e, 114],
            ]}
            color={DARKEST}
            width={8}
          />
        </>
      ) : (
        <>
          <Limb
            points={[
              [left.x, left.y],
              [left.x - 4, 104],
              [120, 140],
            ]}
            color={DARKEST}
            width={8}
          />
          <Limb
            points={[
              [right.x, right.y],
              [right.x + 4, 104],
              [160, 140],
            ]}
            color={DARKEST}
            width={8}
          />
        </>
      )}
      <Limb
        points={[
          [140 + 0.6 * shift, 74 - n],
          [140 + 0.6 * shift, 60 - n],
        ]}
        color={LIMB}
        width={10}
      />
      <circle cx={n2(140 + 9 * e * g)} cy={n2(48 - n)} r={14} fill={HEAD} />
      <circle cx={n2(140 + 15 * e * g)} cy={n2(50 - n)} r={2.2} fill={PUPIL} />
      <Caption x={218} y={128} color={CAPTION}>
        {en ? 'Pelvis Still' : '骨盆固定'}
      </Caption>
    </>
  );
}

export function ThoracicFigure({ cue, progress, modeId = null, phaseIndex = 0, en }: ThoracicFigureProps) {
  const uid = useFigureUid();
  const p = phaseFraction(progress);
  return (
    <FigureSvg>
      <Backdrop uid={uid} />
      {modeId === 'thoracic-wall-angel' ? (
        <WallAngel g={cue === 'contract' ? smoothstep(p) : 1 - smoothstep(p)} />
      ) : (
        <SeatedTwist pose={twistPose(cue, p, phaseIndex)} en={en} />
      )}
    </FigureSvg>
  );
}
