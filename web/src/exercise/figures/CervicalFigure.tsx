// The neck routines: the chin tuck (side view against a plumb line), the
// suboccipital release (hand behind the head), the four-way isometrics (palm
// against the head, one direction per phase) and the side stretches.
import type { PhaseCue } from '../types';
import { Arrow, Backdrop, Caption, FigureSvg, Limb, useFigureUid } from './frame';
import {
  controlThrough,
  easeOutCubic,
  halfSine,
  n2,
  phaseFraction,
  phaseOrdinal,
  quadAt,
  rotateAbout,
  smoothstep,
  wave,
} from './figureMath';
import { ACCENT, AMBER, CAPTION, DARKEST, HEAD, LIMB, PUPIL, TORSO, WATER } from './palette';

export interface CervicalFigureProps {
  cue: PhaseCue;
  progress: number;
  modeId?: string | null | undefined;
  phaseIndex?: number | undefined;
  en: boolean;
}

/** The isometric push direction of a phase: 0 forehead, 1 back of the head, 2 left, 3 right. */
export function isometricDirection(phaseIndex: number | undefined): 0 | 1 | 2 | 3 {
  return (phaseOrdinal(phaseIndex) % 4) as 0 | 1 | 2 | 3;
}

/** How far the chin is drawn back: 0 head forward .. 1 fully retracted. */
export function chinTuckRetraction(cue: PhaseCue, progress: number): number {
  const p = phaseFraction(progress);
  if (cue === 'contract') return easeOutCubic(Math.min(1, 1.4 * p));
  if (cue === 'hold') return 1;
  return 1 - 0.65 * smoothstep(p);
}

/** A seated torso seen from the side, facing right, shoulders near `top`. */
function SideTorso({ x, top }: { x: number; top: number }) {
  return (
    <path
      d={`M${x - 24} 178L${x - 26} ${top + 22}Q${x - 24} ${top} ${x} ${top - 2}Q${x + 22} ${top} ${x + 22} ${top + 20}L${x + 24} 178Z`}
      fill={TORSO}
    />
  );
}

/** A torso seen from the front, shoulders at `sy` (left and right may sink separately). */
function FrontTorso({ leftY, rightY }: { leftY: number; rightY: number }) {
  return (
    <path
      d={`M96 178L94 ${n2(leftY + 14)}Q96 ${n2(leftY)} 112 ${n2(leftY - 2)}L168 ${n2(rightY - 2)}Q184 ${n2(rightY)} 186 ${n2(rightY + 14)}L184 178Z`}
      fill={TORSO}
    />
  );
}

function Suboccipital({ cue, p, en }: { cue: PhaseCue; p: number; en: boolean }) {
  const press = cue === 'contract' ? easeOutCubic(p) : cue === 'hold' ? 0.88 + 0.12 * wave(p) : 1 - smoothstep(p);
  return (
    <>
      <SideTorso x={138} top={120} />
      <Limb
        points={[
          [138, 118],
          [136, 72],
        ]}
        color={LIMB}
        width={14}
      />
      <g transform={`rotate(${n2(-4.5 * press)} 136 70)`}>
        <circle cx={142} cy={50} r={21} fill={HEAD} />
        <path d="M120 62L135 66L130 82Z" fill={ACCENT} fillOpacity={n2(0.3 + 0.52 * press)} />
        {press > 0.3 && (
          <circle
            cx={127}
            cy={69}
            r={n2(8 + 6 * press)}
            stroke={ACCENT}
            strokeWidth={2}
            opacity={n2(0.35 + 0.45 * press)}
          />
        )}
      </g>
      <Limb
        points={[
          [134, 122],
          [96 + 4 * press, 96],
          [112 + 2 * press, 54],
        ]}
        color={DARKEST}
        width={9}
      />
      <circle cx={n2(112 + 2 * press)} cy={56} r={7} fill={HEAD} />
      <Limb
        points={[
          [112 + 2 * press, 66],
          [123 + 2 * press, 67],
        ]}
        color={DARKEST}
        width={4}
      />
      <Caption x={198} y={68} color={ACCENT}>
        {en ? 'Skull Base' : '颅底松解'}
      </Caption>
    </>
  );
}

function Isometric({ p, phaseIndex }: { p: number; phaseIndex: number | undefined }) {
  const effort = 0.65 + 0.35 * Math.sin(3 * Math.PI * p);
  const dir = isometricDirection(phaseIndex);
  if (dir === 0 || dir === 1) {
    const front = dir === 0;
    const handX = front ? 164 : 113;
    const contactX = front ? 157 : 117;
    // The head pushes toward the palm; the palm pushes back just as hard.
    const headWay = front ? 1 : -1;
    return (
      <>
        <line x1={136} y1={14} x2={136} y2={176} stroke={WATER} strokeWidth={1.2} strokeDasharray="4 4" opacity={0.5} />
        <SideTorso x={136} top={120} />
        <Limb
          points={[
            [136, 118],
            [136, 72],
          ]}
          color={ACCENT}
          width={n2(11 + 3 * effort)}
          opacity={0.28 + 0.25 * effort}
        />
        <Limb
          points={[
            [136, 118],
            [136, 72],
          ]}
          color={LIMB}
          width={10}
        />
        <circle cx={136} cy={50} r={21} fill={HEAD} />
        <circle cx={front ? 151 : 121} cy={46} r={2} fill={PUPIL} opacity={front ? 1 : 0} />
        <Limb
          points={
            front
              ? [
                  [144, 124],
                  [182, 100],
                  [handX, 48],
                ]
              : [
                  [128, 124],
                  [94, 100],
                  [handX, 48],
                ]
          }
          color={DARKEST}
          width={9}
        />
        <ellipse cx={handX} cy={44} rx={6} ry={11} fill={HEAD} />
        <circle cx={contactX} cy={44} r={n2(6 + 4 * effort)} stroke={ACCENT} strokeWidth={2} opacity={0.8} />
        <Arrow x1={contactX - 10 * headWay} y1={30} x2={contactX + 6 * headWay} y2={30} color={ACCENT} />
        <Arrow x1={contactX + 10 * headWay} y1={60} x2={contactX - 6 * headWay} y2={60} color={WATER} />
      </>
    );
  }
  const left = dir === 2;
  const handX = left ? 114 : 166;
  const elbow: [number, number] = left ? [74, 92] : [206, 92];
  const shoulder: [number, number] = left ? [104, 122] : [176, 122];
  return (
    <>
      <FrontTorso leftY={120} rightY={120} />
      <Limb
        points={[
          [140, 118],
          [140, 74],
        ]}
        color={ACCENT}
        width={n2(11 + 3 * effort)}
        opacity={0.22 + 0.25 * effort}
      />
      <Limb
        points={[
          [140, 118],
          [140, 74],
        ]}
        color={LIMB}
        width={12}
      />
      <circle cx={140} cy={52} r={22} fill={HEAD} />
      <Limb points={[shoulder, elbow, [handX, 54]]} color={DARKEST} width={9} />
      <ellipse cx={handX} cy={54} rx={5} ry={11} fill={HEAD} />
      <circle cx={handX} cy={54} r={n2(6 + 3.5 * effort)} stroke={ACCENT} strokeWidth={2} opacity={0.8} />
      <Arrow x1={left ? handX - 26 : handX + 26} y1={30} x2={left ? handX - 4 : handX + 4} y2={30} color={ACCENT} />
    </>
  );
}

function SideStretch({ cue, p, phaseIndex, en }: { cue: PhaseCue; p: number; phaseIndex: number; en: boolean }) {
  const s = halfSine(p);
  const side = phaseIndex % 2 === 1 ? 1 : -1;
  const diagonal = cue === 'focus' || phaseIndex >= 2;
  const tilt = side * (9 + 16 * s);
  const drop = diagonal ? 4 + 5 * s : 0;
  const sink = 4 * s;
  const leftY = 120 + (side === 1 ? sink : 0);
  const rightY = 120 + (side === -1 ? sink : 0);
  // The band runs from the head's stretched side down to the sinking shoulder.
  const headSide = rotateAbout(140 - 16 * side, 76, 140, 118, tilt);
  const from = { x: headSide.x, y: headSide.y + drop };
  const to = { x: 140 - 40 * side, y: 120 + sink };
  const mid = { x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 + 6 };
  const c = controlThrough(from, mid, to);
  const shoulderX = side === -1 ? 182 : 98;
  return (
    <>
      <FrontTorso leftY={leftY} rightY={rightY} />
      <g transform={`translate(0 ${n2(drop)}) rotate(${n2(tilt)} 140 118)`}>
        <Limb
          points={[
            [140, 118],
            [140, 78],
          ]}
          color={LIMB}
          width={13}
        />
        <circle cx={140} cy={58} r={22} fill={HEAD} />
        {diagonal && <circle cx={140 + 9 * side} cy={64} r={2.4} fill={PUPIL} />}
      </g>
      <path
        d={`M${n2(from.x)} ${n2(from.y)}Q${n2(c.x)} ${n2(c.y)} ${n2(to.x)} ${n2(to.y)}`}
        stroke={diagonal ? WATER : ACCENT}
        strokeWidth={n2(4.8 + 2.2 * s)}
        opacity={0.85}
      />
      <Arrow x1={shoulderX} y1={n2(90 + sink)} x2={shoulderX} y2={n2(108 + sink)} color={WATER} />
      <Caption x={shoulderX} y={84} color={CAPTION}>
        {en ? 'Drop' : '沉肩'}
      </Caption>
    </>
  );
}

function ChinTuck({ cue, p, en }: { cue: PhaseCue; p: number; en: boolean }) {
  const r = chinTuckRetraction(cue, p);
  const f = 20 * (1 - r);
  const base = { x: 126, y: 116 };
  const top = { x: 126 + f, y: 70 };
  const c = controlThrough(base, { x: 126 + 0.55 * f, y: 92 }, top);
  const ghost = controlThrough(base, { x: 137, y: 92 }, { x: 146, y: 70 });
  return (
    <>
      <line x1={126} y1={14} x2={126} y2={176} stroke={WATER} strokeWidth={1.2} strokeDasharray="4 4" opacity={0.5} />
      <g stroke={AMBER} strokeDasharray="4 3" opacity={0.26} strokeWidth={2}>
        <path d={`M126 116Q${n2(ghost.x)} ${n2(ghost.y)} 146 70`} />
        <circle cx={152} cy={50} r={21} />
      </g>
      <SideTorso x={126} top={120} />
      <path d={`M126 116Q${n2(c.x)} ${n2(c.y)} ${n2(top.x)} 70`} stroke={LIMB} strokeWidth={13} />
      {[0.2, 0.45, 0.7, 0.92].map((t) => {
        const v = quadAt(base, c, top, t);
        return <circle key={t} cx={n2(v.x - 2)} cy={n2(v.y)} r={2.2} fill="#FFFFFF" opacity={0.85} />;
      })}
      <circle cx={n2(132 + f)} cy={50} r={21} fill={HEAD} />
      <circle cx={n2(128 + f)} cy={52} r={3.2} fill={r > 0.75 ? ACCENT : WATER} />
      <Arrow x1={n2(132 + f)} y1={22} x2={n2(132 + f)} y2={12} color={ACCENT} width={2} head={4} />
      <Arrow x1={226} y1={50} x2={190} y2={50} color={ACCENT} />
      <Caption x={208} y={68} color={CAPTION}>
        {en ? 'Chin Tuck' : '收下巴'}
      </Caption>
    </>
  );
}

export function CervicalFigure({ cue, progress, modeId = null, phaseIndex = 0, en }: CervicalFigureProps) {
  const uid = useFigureUid();
  const p = phaseFraction(progress);
  const index = phaseOrdinal(phaseIndex);
  let scene;
  if (modeId === 'cervical-suboccipital') scene = <Suboccipital cue={cue} p={p} en={en} />;
  else if (modeId === 'cervical-isometric') scene = <Isometric p={p} phaseIndex={index} />;
  else if (modeId === 'cervical-stretch' || cue === 'focus')
    scene = <SideStretch cue={cue} p={p} phaseIndex={index} en={en} />;
  else scene = <ChinTuck cue={cue} p={p} en={en} />;
  return (
    <FigureSvg>
      <Backdrop uid={uid} />
      {scene}
    </FigureSvg>
  );
}
