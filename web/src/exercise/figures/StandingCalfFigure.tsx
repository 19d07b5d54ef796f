// The standing calf raise, side view, one hand on the desk. Drawn only by
// the calf-raise figure, which hands over its own id prefix and the lift.
import type { PhaseCue } from '../types';
import { Arrow, Backdrop, Desk, FigureSvg, Floor, Foot, LabelPill, Limb } from './frame';
import { clamp01, n2, phaseFraction, rotateAbout } from './figureMath';
import { ACCENT, BRIGHT_GREEN, DARKEST, HEAD, LIMB, TORSO, WATER } from './palette';

export interface StandingCalfFigureProps {
  uid: string;
  cue: PhaseCue;
  lift: number;
  progress: number;
  en: boolean;
}

const BALL = { x: 150, y: 153 };

/** The colour of the working calf for a cue and lift (seated or standing). */
export function calfMuscleColour(cue: PhaseCue, lift: number): string {
  if (cue === 'hold') return ACCENT;
  return lift > 0.35 ? BRIGHT_GREEN : WATER;
}

export function StandingCalfFigure({ uid, cue, lift, progress, en }: StandingCalfFigureProps) {
  const l = clamp01(lift);
  const p = phaseFraction(progress);
  const rise = 13 * l;
  const knee = { x: 135, y: 112 - rise };
  const hip = { x: 131, y: 77 - rise };
  const shoulder = { x: 134, y: 40 - 0.92 * rise };
  const turn = 25 * l;
  const ankle = rotateAbout(BALL.x - 20, BALL.y - 12, BALL.x, BALL.y, turn);
  const heel = rotateAbout(BALL.x - 26, BALL.y - 1, BALL.x, BALL.y, turn);
  const toe = rotateAbout(BALL.x + 10, BALL.y + 1, BALL.x, BALL.y, turn);
  const muscle = calfMuscleColour(cue, l);
  const calfMid = { x: (knee.x + ankle.x) / 2 - 8, y: (knee.y + ankle.y) / 2 };
  const offset = (16 * p) % 12;
  const dotT = 0.15 + (0.7 * offset) / 12;
  return (
    <FigureSvg>
      <Backdrop uid={uid} color={l > 0.45 ? ACCENT : WATER} />
      <Floor />
      <Desk x1={184} x2={256} topY={88} />
      <Limb
        points={[
          [hip.x, hip.y],
          [knee.x, knee.y],
          [ankle.x, ankle.y],
        ]}
        color={LIMB}
        width={13}
      />
      <path
        d={`M${n2(knee.x - 4)} ${n2(knee.y + 6)}Q${n2(calfMid.x - 6)} ${n2(calfMid.y)} ${n2(ankle.x - 3)} ${n2(ankle.y - 4)}`}
        stroke={muscle}
        strokeOpacity={n2(0.55 + 0.42 * l)}
        strokeWidth={9}
      />
      <Foot ankle={ankle} heel={heel} toe={toe} color={DARKEST} />
      {l > 0.3 && (
        <circle
          cx={n2(ankle.x + (knee.x - ankle.x) * dotT - 7)}
          cy={n2(ankle.y + (knee.y - ankle.y) * dotT)}
          r={2.6}
          fill="#FFFFFF"
        />
      )}
      <Limb
        points={[
          [hip.x, hip.y],
          [shoulder.x, shoulder.y],
        ]}
        color={TORSO}
        width={22}
      />
      <circle cx={n2(shoulder.x + 2)} cy={n2(shoulder.y - 18)} r={13} fill={HEAD} />
      <Limb
        points={[
          [shoulder.x, shoulder.y + 4],
          [shoulder.x + 26, shoulder.y + 30],
          [190, 88],
        ]}
        color={DARKEST}
        width={7}
      />
      <Arrow x1={66} y1={122} x2={66} y2={98} color={ACCENT} width={2.6} opacity={0.45 + 0.55 * l} />
      <LabelPill x={18} y={14} width={84} label={en ? 'Standing' : '站姿'} />
    </FigureSvg>
  );
}
