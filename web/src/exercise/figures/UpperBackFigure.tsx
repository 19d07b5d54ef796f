// The upper-back routines: the seated cat-cow (side view, the spine rounding
// and opening) and the W squeeze (back view, shoulder blades drawn together).
import type { PhaseCue } from '../types';
import { Arrow, Backdrop, FigureSvg, Floor, Limb, SideChair, useFigureUid } from './frame';
import { activation, controlThrough, n2, phaseFraction, smoothstep } from './figureMath';
import { ACCENT, BRIGHT_GREEN, DARKEST, HEAD, LIGHT_BODY, LIMB, TORSO, WATER } from './palette';

export interface UpperBackFigureProps {
  cue: PhaseCue;
  progress: number;
  modeId?: string | null | undefined;
}

function CatCow({ cue, p }: { cue: PhaseCue; p: number }) {
  const open = cue === 'contract' ? smoothstep(p) : 1 - smoothstep(p);
  const k = open - 0.5;
  const hip = { x: 102, y: 128 };
  const neck = { x: 98 + 14 * k, y: 60 - 8 * k };
  const c = controlThrough(hip, { x: 96 + 34 * k, y: 88 }, neck);
  const spine = `M${hip.x} ${hip.y}Q${n2(c.x)} ${n2(c.y)} ${n2(neck.x)} ${n2(neck.y)}`;
  const head = { x: neck.x + 10, y: neck.y - 16 };
  return (
    <>
      <Floor />
      <SideChair x1={66} x2={122} seatY={134} />
      <Limb
        points={[
          [102, 128],
          [152, 128],
          [154, 156],
        ]}
        color={LIMB}
        width={13}
      />
      <path d={spine} stroke={TORSO} strokeWidth={26} />
      <path d={spine} stroke={open > 0.5 ? BRIGHT_GREEN : WATER} strokeWidth={3.2} strokeDasharray="1 6" />
      <circle cx={n2(head.x)} cy={n2(head.y)} r={15} fill={HEAD} />
      <Limb
        points={[
          [neck.x + 2, neck.y + 10],
          [neck.x + 22, neck.y + 40],
          [150, 124],
        ]}
        color={DARKEST}
        width={8}
      />
    </>
  );
}

function WSqueeze({ a }: { a: number }) {
  const blade = a > 0.4 ? ACCENT : LIGHT_BODY;
  const inward = 9 * a;
  const arm = (m: 1 | -1) => {
    const x = (v: number) => 140 + m * (v - 140);
    return (
      <Limb
        points={[
          [x(104), 78],
          [x(78 + 12 * a), 110 + 12 * a],
          [x(58 + 8 * a), 74 + 6 * a],
        ]}
        color={DARKEST}
        width={9}
      />
    );
  };
  return (
    <>
      <path d="M100 176L98 92Q100 72 120 70L160 70Q180 72 182 92L180 176Z" fill={TORSO} />
      <circle cx={140} cy={48} r={20} fill={HEAD} />
      <line x1={140} y1={74} x2={140} y2={170} stroke={LIGHT_BODY} strokeWidth={2} strokeDasharray="2 5" />
      <ellipse cx={140} cy={104} rx={n2(16 - 4 * a)} ry={24} fill={ACCENT} fillOpacity={n2(0.15 + 0.55 * a)} />
      <path
        d={`M${n2(110 + inward)} 84L${n2(128 + inward)} 86L${n2(120 + inward)} 120Z`}
        fill={LIGHT_BODY}
        fillOpacity={0.5}
        stroke={blade}
        strokeWidth={2}
      />
      <path
        d={`M${n2(170 - inward)} 84L${n2(152 - inward)} 86L${n2(160 - inward)} 120Z`}
        fill={LIGHT_BODY}
        fillOpacity={0.5}
        stroke={blade}
        strokeWidth={2}
      />
      {arm(1)}
      {arm(-1)}
      {a > 0.2 && (
        <>
          <Arrow x1={84} y1={140} x2={110} y2={140} color={ACCENT} />
          <Arrow x1={196} y1={140} x2={170} y2={140} color={ACCENT} />
        </>
      )}
    </>
  );
}

export function UpperBackFigure({ cue, progress, modeId = null }: UpperBackFigureProps) {
  const uid = useFigureUid();
  const p = phaseFraction(progress);
  if (modeId === 'upper-catcow') {
    return (
      <FigureSvg>
        <Backdrop uid={uid} />
        <CatCow cue={cue} p={p} />
      </FigureSvg>
    );
  }
  const a = activation(cue, p);
  return (
    <FigureSvg>
      <Backdrop uid={uid} opacity={0.18 + 0.42 * a} />
      <WSqueeze a={a} />
    </FigureSvg>
  );
}
