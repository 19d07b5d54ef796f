// The lower-back routines (kind "standing"): the supported back extension,
// the standing glute squeeze, the overhead reach, and on a chair the pelvic
// tilts and the figure-four stretch.
import type { PhaseCue } from '../types';
import { Backdrop, Desk, FigureSvg, Floor, Limb, SideChair, useFigureUid } from './frame';
import { controlThrough, easeOutCubic, halfSine, n2, phaseFraction, phaseOrdinal, wave } from './figureMath';
import { ACCENT, DARKEST, FURNITURE, FURNITURE_LEGS, HEAD, LIGHT_BODY, LIMB, PUPIL, TORSO } from './palette';

export interface LumbarFigureProps {
  cue: PhaseCue;
  progress: number;
  modeId?: string | null | undefined;
  phaseIndex?: number | undefined;
}

function FigureFour({ s, left }: { s: number; left: boolean }) {
  const sink = 5 * s;
  const cross = left ? 128 : 152;
  const other = left ? 152 : 128;
  const out = left ? -1 : 1;
  return (
    <>
      <Floor />
      <line x1={104} y1={134} x2={104} y2={158} stroke={FURNITURE_LEGS} strokeWidth={3} />
      <line x1={176} y1={134} x2={176} y2={158} stroke={FURNITURE_LEGS} strokeWidth={3} />
      <rect x={98} y={126} width={84} height={8} rx={4} fill={FURNITURE} />
      <path
        d={`M114 ${n2(126)}L116 ${n2(80 + sink)}Q118 ${n2(70 + sink)} 128 ${n2(70 + sink)}L152 ${n2(70 + sink)}Q162 ${n2(70 + sink)} 164 ${n2(80 + sink)}L166 126Z`}
        fill={TORSO}
      />
      <circle cx={140} cy={n2(52 + 0.8 * sink)} r={17} fill={HEAD} />
      <Limb
        points={[
          [other, 124],
          [other, 138],
          [other, 156],
        ]}
        color={LIMB}
        width={13}
      />
      <Limb
        points={[
          [cross, 124],
          [cross + 34 * out, 116],
          [other - 4 * out, 132],
        ]}
        color={DARKEST}
        width={12}
      />
      <circle cx={cross} cy={124} r={n2(11 + 3.5 * s)} fill={ACCENT} fillOpacity={0.4} />
      <Limb
        points={[
          [120, n2(86 + sink)],
          [cross + 20 * out, 120],
        ]}
        color={LIMB}
        width={7}
      />
      <Limb
        points={[
          [160, n2(86 + sink)],
          [other, 128],
        ]}
        color={LIMB}
        width={7}
      />
    </>
  );
}

function PelvicTilt({ p }: { p: number }) {
  const a = { x: 108, y: 124 };
  const b = { x: 108, y: 58 };
  const c = controlThrough(a, { x: 108 + 14 * wave(p), y: 92 }, b);
  const spine = `M108 124Q${n2(c.x)} ${n2(c.y)} 108 58`;
  return (
    <>
      <Floor />
      <SideChair x1={72} x2={126} seatY={130} />
      <circle cx={110} cy={112} r={14} fill={ACCENT} fillOpacity={0.35} />
      <Limb
        points={[
          [108, 124],
          [160, 124],
          [162, 156],
        ]}
        color={LIMB}
        width={13}
      />
      <path d={spine} stroke={TORSO} strokeWidth={24} />
      <path d={spine} stroke={ACCENT} strokeWidth={2.6} strokeDasharray="1 6" />
      <circle cx={114} cy={42} r={15} fill={HEAD} />
      <Limb
        points={[
          [110, 70],
          [126, 100],
          [150, 118],
        ]}
        color={DARKEST}
        width={8}
      />
    </>
  );
}

function GluteSqueeze({ s }: { s: number }) {
  return (
    <>
      <Floor />
      <Desk x1={168} x2={246} topY={88} />
      <Limb
        points={[
          [132, 92],
          [132 - 24 * s, 156 - 6 * s],
        ]}
        color={LIGHT_BODY}
        width={12}
      />
      <Limb
        points={[
          [132, 92],
          [136, 156],
        ]}
        color={LIMB}
        width={13}
      />
      <circle cx={126} cy={96} r={n2(9 + 3 * s)} fill={ACCENT} fillOpacity={n2(0.55 + 0.4 * s)} />
      <Limb
        points={[
          [132, 94],
          [134, 50],
        ]}
        color={TORSO}
        width={22}
      />
      <circle cx={137} cy={30} r={14} fill={HEAD} />
      <circle cx={143} cy={28} r={1.8} fill={PUPIL} />
      <Limb
        points={[
          [136, 56],
          [160, 78],
          [176, 88],
        ]}
        color={DARKEST}
        width={8}
      />
    </>
  );
}

function OverheadReach({ s }: { s: number }) {
  const n = 0.4 + 0.6 * s;
  const tip = 28 - 8 * n;
  return (
    <>
      <Floor />
      <Limb
        points={[
          [128, 112],
          [124, 156],
        ]}
        color={LIMB}
        width={12}
      />
      <Limb
        points={[
          [152, 112],
          [156, 156],
        ]}
        color={LIMB}
        width={12}
      />
      <path d="M120 116L118 82Q120 70 132 70L148 70Q160 70 162 82L160 116Z" fill={TORSO} />
      <circle cx={140} cy={54} r={13} fill={HEAD} />
      <path d={`M122 76Q100 ${n2(40)} 134 ${n2(tip)}`} stroke={DARKEST} strokeWidth={8} />
      <path d={`M158 76Q180 ${n2(40)} 146 ${n2(tip)}`} stroke={DARKEST} strokeWidth={8} />
      <line x1={140} y1={n2(tip - 6)} x2={140} y2={n2(tip - 14)} stroke={ACCENT} strokeWidth={2} opacity={n2(n)} />
    </>
  );
}

function BackExtension({ p }: { p: number }) {
  const x = 12 * easeOutCubic(Math.min(1, 1.3 * p));
  const hip = { x: 142 + 0.45 * x, y: 106 };
  const neck = { x: 136 - 0.85 * x, y: 56 };
  const c = controlThrough(hip, { x: 142 + 0.6 * x, y: 80 }, neck);
  const spine = `M${n2(hip.x)} 106Q${n2(c.x)} ${n2(c.y)} ${n2(neck.x)} 56`;
  return (
    <>
      <Floor />
      <Limb
        points={[
          [hip.x, 106],
          [hip.x - 2, 132],
          [140, 156],
        ]}
        color={LIMB}
        width={13}
      />
      <circle cx={n2(hip.x - 8)} cy={98} r={n2(13 + 0.35 * x)} fill={ACCENT} fillOpacity={0.4} />
      <path d={spine} stroke={TORSO} strokeWidth={22} />
      <circle cx={n2(neck.x - 1)} cy={40} r={14} fill={HEAD} />
      <circle cx={n2(neck.x + 6)} cy={38} r={1.8} fill={PUPIL} />
      <Limb
        points={[
          [neck.x, 64],
          [neck.x - 20, 86],
          [hip.x - 12, 100],
        ]}
        color={DARKEST}
        width={8}
      />
    </>
  );
}

export function LumbarFigure({ cue, progress, modeId = null, phaseIndex = 0 }: LumbarFigureProps) {
  const uid = useFigureUid();
  const p = phaseFraction(progress);
  const index = phaseOrdinal(phaseIndex);
  const s = halfSine(p);
  let scene;
  if (modeId === 'lumbar-seated' && index >= 1) scene = <FigureFour s={s} left={index === 1} />;
  else if (modeId === 'lumbar-seated') scene = <PelvicTilt p={p} />;
  else if (index === 1 || cue === 'hold') scene = <GluteSqueeze s={s} />;
  else if (index === 2 || cue === 'relax') scene = <OverheadReach s={s} />;
  else scene = <BackExtension p={p} />;
  return (
    <FigureSvg>
      <Backdrop uid={uid} />
      {scene}
    </FigureSvg>
  );
}
