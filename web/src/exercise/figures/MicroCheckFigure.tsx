// The blink-and-unclench check: a full squeeze of both eyes (the lids press
// on the glands that oil the tear film), then the jaw and shoulders let go.
import type { PhaseCue } from '../types';
import { Arrow, Backdrop, FigureSvg, Limb, useFigureUid } from './frame';
import { easeOutCubic, n2, phaseFraction, phaseOrdinal } from './figureMath';
import { DARKEST, HEAD, HIGHLIGHT, LIGHT_BLUE, LIMB, PUPIL, TORSO, WARM, WATER } from './palette';

export interface MicroCheckFigureProps {
  cue: PhaseCue;
  progress: number;
  phaseIndex?: number | undefined;
}

function JawRelease({ p }: { p: number }) {
  const x = easeOutCubic(Math.min(1, 1.6 * p));
  const open = 2 + 5 * x;
  const drop = 8 * x;
  return (
    <>
      <path
        d={`M76 178L78 ${n2(130 + drop)}Q82 ${n2(114 + drop)} 104 ${n2(112 + drop)}L176 ${n2(112 + drop)}Q198 ${n2(114 + drop)} 202 ${n2(130 + drop)}L204 178Z`}
        fill={TORSO}
      />
      <Limb
        points={[
          [140, 116],
          [140, 90],
        ]}
        color={LIMB}
        width={18}
      />
      <circle cx={140} cy={62} r={27} fill={HEAD} />
      <ellipse cx={140} cy={n2(76 + open / 2)} rx={8} ry={n2(open / 2)} fill={DARKEST} />
      <circle cx={130} cy={56} r={2.2} fill={HIGHLIGHT} />
      <circle cx={150} cy={56} r={2.2} fill={HIGHLIGHT} />
      <Arrow x1={96} y1={n2(86 + drop)} x2={96} y2={n2(104 + drop)} color={WATER} />
      <Arrow x1={184} y1={n2(86 + drop)} x2={184} y2={n2(104 + drop)} color={WATER} />
    </>
  );
}

function Eye({ x, cue, p }: { x: number; cue: PhaseCue; p: number }) {
  if (cue === 'contract') {
    const k = easeOutCubic(Math.min(1, 2 * p));
    return (
      <g>
        <path
          d={`M${x - 30} ${n2(86 + 4 * k)}Q${x} ${n2(102 + 4 * k)} ${x + 30} ${n2(86 + 4 * k)}`}
          stroke={DARKEST}
          strokeWidth={3.2}
        />
        {[-12, 0, 12].map((dx) => (
          <circle key={dx} cx={x + dx} cy={n2(93 + 3 * k)} r={n2(2 + 1.2 * k)} fill={WARM} />
        ))}
      </g>
    );
  }
  return (
    <g>
      <path
        d={`M${x - 32} 88Q${x} 62 ${x + 32} 88Q${x} 114 ${x - 32} 88Z`}
        fill="#FFFFFF"
        stroke={DARKEST}
        strokeWidth={2.4}
      />
      <circle cx={x} cy={88} r={11} fill={LIGHT_BLUE} />
      <circle cx={x} cy={88} r={5} fill={PUPIL} />
      <circle cx={x + 3.5} cy={84.5} r={2} fill={HIGHLIGHT} />
    </g>
  );
}

export function MicroCheckFigure({ cue, progress, phaseIndex = 0 }: MicroCheckFigureProps) {
  const uid = useFigureUid();
  const p = phaseFraction(progress);
  const jaw = cue === 'focus' || phaseOrdinal(phaseIndex) === 4;
  return (
    <FigureSvg>
      <Backdrop uid={uid} />
      {jaw ? (
        <JawRelease p={p} />
      ) : (
        <>
          <Eye x={94} cue={cue} p={p} />
          <Eye x={186} cue={cue} p={p} />
        </>
      )}
    </FigureSvg>
  );
}
