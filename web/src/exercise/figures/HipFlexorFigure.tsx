// The hip-flexor stretches, seen from the side: the desk-assisted lunge and
// the seated drop of one knee off the chair's edge. The two sides draw the
// same; only the label names the side.
import type { PhaseCue } from '../types';
import { Backdrop, Caption, Desk, FigureSvg, Floor, LabelPill, Limb, SideChair, useFigureUid } from './frame';
import { halfSine, n2, phaseFraction, phaseOrdinal, smoothstep } from './figureMath';
import { ACCENT, CAPTION, DARKEST, HEAD, LIGHT_BODY, LIMB, TORSO, WATER } from './palette';

export interface HipFlexorFigureProps {
  cue: PhaseCue;
  progress: number;
  modeId?: string | null | undefined;
  phaseIndex?: number | undefined;
  en: boolean;
}

/** Which hip is stretched in a phase. */
export function hipFlexorSide(modeId: string | null | undefined, phaseIndex: number | undefined): 'left' | 'right' {
  const index = phaseOrdinal(phaseIndex);
  const right = modeId === 'hip-chair-drop' ? index % 2 === 1 : index >= 2;
  return right ? 'right' : 'left';
}

/** How far the hip is pushed forward in the lunge. */
export function lungePush(cue: PhaseCue, progress: number): number {
  const p = phaseFraction(progress);
  return cue === 'relax' ? 4 * (1 - smoothstep(p)) : 4 + 6 * halfSine(p);
}

function ChairDrop({ s, right, en }: { s: number; right: boolean; en: boolean }) {
  const knee = { x: 120 - 6 * s, y: 140 + 4 * s };
  const foot = { x: 88 - 5 * s, y: 152 };
  return (
    <>
      <Floor />
      <SideChair x1={104} x2={156} seatY={104} backTop={52} />
      <Limb
        points={[
          [142, 98],
          [184, 100],
          [188, 152],
        ]}
        color={LIGHT_BODY}
        width={12}
      />
      <Limb
        points={[
          [142, 98],
          [knee.x, knee.y],
          [foot.x, foot.y],
        ]}
        color={LIMB}
        width={13}
      />
      <Limb
        points={[
          [foot.x - 2, foot.y + 2],
          [foot.x - 14, foot.y + 4],
        ]}
        color={DARKEST}
        width={6}
      />
      <Limb
        points={[
          [142, 98],
          [142, 56],
        ]}
        color={TORSO}
        width={22}
      />
      <circle cx={143} cy={38} r={13} fill={HEAD} />
      <Limb
        points={[
          [142, 60],
          [160, 84],
          [178, 96],
        ]}
        color={DARKEST}
        width={7}
      />
      <path
        d={`M140 76Q${n2(152)} 96 150 98Q${n2(138)} 118 ${n2(knee.x)} ${n2(knee.y)}`}
        stroke={ACCENT}
        strokeWidth={4.5}
        opacity={0.75}
      />
      <circle cx={142} cy={98} r={n2(7 + 2.5 * s)} fill={ACCENT} fillOpacity={0.4} />
      <LabelPill
        x={16}
        y={12}
        width={78}
        label={right ? (en ? 'Right Hip' : '右侧展髋') : en ? 'Left Hip' : '左侧展髋'}
      />
    </>
  );
}

function Lunge({
  q,
  s,
  switching,
  right,
  en,
}: {
  q: number;
  s: number;
  switching: boolean;
  right: boolean;
  en: boolean;
}) {
  const hip = { x: 142 + q, y: 94 + 0.35 * q };
  const backKnee = { x: 112 + 0.25 * q, y: 128 };
  let label: string;
  if (switching) label = en ? 'Switch' : '换边站稳';
  else if (right) label = en ? 'Right Iliopsoas' : '右侧髂腰肌';
  else label = en ? 'Left Iliopsoas' : '左侧髂腰肌';
  return (
    <>
      <Floor />
      <Desk x1={202} x2={262} topY={88} />
      <Limb
        points={[
          [hip.x, hip.y],
          [backKnee.x, backKnee.y],
          [82, 154],
        ]}
        color={LIMB}
        width={13}
      />
      <Limb
        points={[
          [82, 154],
          [70, 156],
        ]}
        color={DARKEST}
        width={6}
      />
      <path
        d={`M${n2(hip.x)} ${n2(hip.y - 18)}L${n2(backKnee.x)} ${n2(backKnee.y)}`}
        stroke={ACCENT}
        strokeWidth={n2(4.5 + 1.5 * s)}
        opacity={0.8}
      />
      <Limb
        points={[
          [hip.x, hip.y],
          [178 + 0.5 * q, 122],
          [180, 154],
        ]}
        color={LIGHT_BODY}
        width={13}
      />
      <Limb
        points={[
          [180, 154],
          [194, 156],
        ]}
        color={DARKEST}
        width={6}
      />
      <Limb
        points={[
          [hip.x, hip.y],
          [hip.x, hip.y - 40],
        ]}
        color={TORSO}
        width={22}
      />
      <circle cx={n2(hip.x + 1)} cy={n2(hip.y - 54)} r={12} fill={HEAD} />
      <Limb
        points={[
          [hip.x, hip.y - 34],
          [hip.x + 30, hip.y - 18],
          [206, 88],
        ]}
        color={DARKEST}
        width={7}
      />
      <circle cx={n2(hip.x)} cy={n2(hip.y)} r={n2(8 + 3 * s)} fill={ACCENT} fillOpacity={0.4} />
      <path
        d={`M${n2(hip.x - 20)} ${n2(hip.y - 8)}A12 12 0 0 0 ${n2(hip.x - 14)} ${n2(hip.y + 12)}`}
        stroke={WATER}
        strokeWidth={2}
      />
      <Caption x={hip.x - 26} y={hip.y + 4} anchor="end" color={CAPTION}>
        {en ? 'Tuck Pelvis' : '微卷尾骨'}
      </Caption>
      <LabelPill x={16} y={12} width={82} label={label} />
    </>
  );
}

export function HipFlexorFigure({ cue, progress, modeId = null, phaseIndex = 0, en }: HipFlexorFigureProps) {
  const uid = useFigureUid();
  const p = phaseFraction(progress);
  const s = halfSine(p);
  const chairDrop = modeId === 'hip-chair-drop';
  const right = hipFlexorSide(modeId, phaseIndex) === 'right';
  return (
    <FigureSvg>
      <Backdrop uid={uid} />
      {chairDrop ? (
        <ChairDrop s={s} right={right} en={en} />
      ) : (
        <Lunge q={lungePush(cue, p)} s={s} switching={cue === 'relax'} right={right} en={en} />
      )}
    </FigureSvg>
  );
}
