// The ankle routines: the under-desk ankle pump (toes up, toes down, circles,
// with blood drawn up the shin) and the seated sciatic nerve floss (the knee
// straightens as the toes pull up and the gaze lifts).
import type { PhaseCue } from '../types';
import { Backdrop, FigureSvg, LabelPill, Limb, SideChair, Floor, useFigureUid } from './frame';
import { easeOutCubic, n2, phaseFraction, phaseOrdinal, polar, rotateAbout, smoothstep, wave } from './figureMath';
import { ACCENT, DARKEST, FURNITURE, FURNITURE_LEGS, HEAD, LIMB, TORSO, WATER } from './palette';

export interface AnklePumpFigureProps {
  cue: PhaseCue;
  progress: number;
  modeId?: string | null | undefined;
  phaseIndex?: number | undefined;
  en: boolean;
}

const KNEE = { x: 96, y: 86 };
const ANKLE = { x: 166, y: 128 };

/** The foot's turn about the ankle under the desk, degrees (negative = toes up). */
export function anklePumpAngle(cue: PhaseCue, progress: number): number {
  const p = phaseFraction(progress);
  if (cue === 'contract') return -10 - 28 * easeOutCubic(p);
  if (cue === 'hold') return -38 + 66 * easeOutCubic(p);
  return 24 * wave(p);
}

/** The two dots that run from the ankle toward the knee, as fractions of the way and opacities. */
export function anklePumpFlow(progress: number): readonly { along: number; opacity: number }[] {
  const p = phaseFraction(progress);
  return [0, 1].map((k) => {
    const a = (p + 0.5 * k) % 1;
    return { along: 0.82 * a, opacity: 1 - 0.5 * a };
  });
}

/** How far the leg is straightened in the sciatic floss, 0..1. */
export function sciaticReach(cue: PhaseCue, progress: number): number {
  const p = phaseFraction(progress);
  return cue === 'contract' ? easeOutCubic(p) : 1 - smoothstep(p);
}

function SciaticFloss({ g, right, en }: { g: number; right: boolean; en: boolean }) {
  const shinDeg = 82 - 70 * g;
  const ankle = polar(148, 104, 48, shinDeg);
  const toe = polar(ankle.x, ankle.y, 20, shinDeg - ((0.95 + 0.45 * g) * 180) / Math.PI);
  const headY = 40 - 5 * g + 3 * (1 - g);
  const nerve = g > 0.4 ? ACCENT : WATER;
  return (
    <>
      <Floor />
      <SideChair x1={56} x2={120} seatY={110} />
      <Limb
        points={[
          [96, 104],
          [93, 60],
        ]}
        color={TORSO}
        width={22}
      />
      <circle cx={96} cy={n2(headY)} r={13} fill={HEAD} />
      <line
        x1={108}
        y1={n2(headY - 2)}
        x2={164}
        y2={n2(headY - 2 - 7 * g)}
        stroke={WATER}
        strokeWidth={1.4}
        strokeDasharray="3 4"
        opacity={0.7}
      />
      <Limb
        points={[
          [96, 104],
          [148, 104],
          [ankle.x, ankle.y],
        ]}
        color={LIMB}
        width={13}
      />
      <Limb
        points={[
          [ankle.x, ankle.y],
          [toe.x, toe.y],
        ]}
        color={DARKEST}
        width={7}
      />
      <Limb
        points={[
          [94, 66],
          [118, 88],
          [140, 100],
        ]}
        color={DARKEST}
        width={7}
      />
      <path d={`M90 96L148 106L${n2(ankle.x)} ${n2(ankle.y)}`} stroke={nerve} strokeWidth={2} strokeDasharray="4 3" />
      <LabelPill
        x={168}
        y={12}
        width={92}
        label={right ? (en ? 'Right Sciatic' : '右侧神经滑动') : en ? 'Left Sciatic' : '左侧神经滑动'}
      />
    </>
  );
}

function UnderDeskPump({ cue, p, en }: { cue: PhaseCue; p: number; en: boolean }) {
  const angle = anklePumpAngle(cue, p);
  const working = cue === 'contract' ? WATER : ACCENT;
  const heel = rotateAbout(ANKLE.x - 8, ANKLE.y + 10, ANKLE.x, ANKLE.y, angle);
  const toe = rotateAbout(ANKLE.x + 30, ANKLE.y + 10, ANKLE.x, ANKLE.y, angle);
  const instep = rotateAbout(ANKLE.x + 18, ANKLE.y + 2, ANKLE.x, ANKLE.y, angle);
  // The front of the shin faces up and right, the calf down and left.
  const nx = -0.51;
  const ny = 0.86;
  const side = cue === 'contract' ? -7 : 7;
  return (
    <>
      <rect x={14} y={40} width={252} height={8} rx={4} fill={FURNITURE} />
      <line x1={258} y1={48} x2={258} y2={170} stroke={FURNITURE_LEGS} strokeWidth={3} />
      <Floor y={146} />
      <Limb
        points={[
          [30, 60],
          [36, 86],
        ]}
        color={TORSO}
        width={22}
      />
      <Limb
        points={[
          [48, 88],
          [KNEE.x, KNEE.y],
        ]}
        color={LIMB}
        width={15}
      />
      <Limb
        points={[
          [KNEE.x, KNEE.y],
          [ANKLE.x, ANKLE.y],
        ]}
        color={LIMB}
        width={12}
      />
      {cue === 'relax' && (
        <circle
          cx={ANKLE.x}
          cy={ANKLE.y}
          r={34}
          stroke={ACCENT}
          strokeWidth={1.3}
          strokeDasharray="4 4"
          opacity={0.55}
        />
      )}
      <line
        x1={n2(KNEE.x + 14 + side * nx)}
        y1={n2(KNEE.y + 8 + side * ny)}
        x2={n2(ANKLE.x - 12 + side * nx)}
        y2={n2(ANKLE.y - 7 + side * ny)}
        stroke={working}
        strokeWidth={3}
      />
      <path
        d={`M${n2(ANKLE.x)} ${n2(ANKLE.y)}L${n2(heel.x)} ${n2(heel.y)}L${n2(toe.x)} ${n2(toe.y)}L${n2(instep.x)} ${n2(instep.y)}Z`}
        fill={DARKEST}
        stroke={DARKEST}
        strokeWidth={6}
      />
      {anklePumpFlow(p).map((dot, k) => (
        <circle
          key={k}
          cx={n2(ANKLE.x + (KNEE.x - ANKLE.x) * dot.along)}
          cy={n2(ANKLE.y + (KNEE.y - ANKLE.y) * dot.along)}
          r={3}
          fill={working}
          opacity={n2(dot.opacity)}
        />
      ))}
      <LabelPill x={16} y={12} width={88} label={en ? 'Under-Desk' : '桌下隐蔽'} />
    </>
  );
}

export function AnklePumpFigure({ cue, progress, modeId = null, phaseIndex = 0, en }: AnklePumpFigureProps) {
  const uid = useFigureUid();
  const p = phaseFraction(progress);
  return (
    <FigureSvg>
      <Backdrop uid={uid} />
      {modeId === 'ankle-sciatic-floss' ? (
        <SciaticFloss g={sciaticReach(cue, p)} right={phaseOrdinal(phaseIndex) >= 2} en={en} />
      ) : (
        <UnderDeskPump cue={cue} p={p} en={en} />
      )}
    </FigureSvg>
  );
}
