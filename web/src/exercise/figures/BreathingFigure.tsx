// The breathing routines: the physiological sigh (two lungs filling in two
// inhales and emptying in one long exhale), box breathing (a dot running
// round a square, one side per phase) and belly breathing (side view of the
// trunk, the belly moving while the chest stays still).
import type { PhaseCue } from '../types';
import { Arrow, Backdrop, Caption, FigureSvg, useFigureUid } from './frame';
import { activation, easeOutCubic, n2, phaseFraction, phaseOrdinal, smoothstep } from './figureMath';
import { ACCENT, BLUE_GREY, CAPTION, HEAD, LIGHT_BODY, TORSO, WATER } from './palette';

export interface BreathingFigureProps {
  cue: PhaseCue;
  progress: number;
  modeId?: string | null | undefined;
  phaseIndex?: number | undefined;
}

/** How full the lungs are during the sigh, 0.25 .. 1. */
export function sighFill(cue: PhaseCue, progress: number): number {
  const p = phaseFraction(progress);
  if (cue === 'contract') return 0.25 + 0.55 * easeOutCubic(p);
  if (cue === 'hold') return 0.8 + 0.2 * easeOutCubic(p);
  return 1 - 0.75 * smoothstep(p);
}

export interface BoxPose {
  /** The travelling dot. */
  readonly x: number;
  readonly y: number;
  /** Side of the inner square, as a share of 60. */
  readonly inner: number;
}

/** The box-breathing dot and inner square: side k = phaseIndex mod 4, clockwise from the top. */
export function boxBreathPose(phaseIndex: number | undefined, progress: number): BoxPose {
  const p = phaseFraction(progress);
  const k = phaseOrdinal(phaseIndex) % 4;
  const u = smoothstep(p);
  if (k === 0) return { x: 92 + 96 * p, y: 40, inner: 0.62 + 0.38 * u };
  if (k === 1) return { x: 188, y: 40 + 96 * p, inner: 1 };
  if (k === 2) return { x: 188 - 96 * p, y: 136, inner: 1 - 0.38 * u };
  return { x: 92, y: 136 - 96 * p, inner: 0.62 };
}

function Diaphragm({ a }: { a: number }) {
  const bulge = 16 * a;
  const dip = 14 * a;
  const arrowX = 190 + 6.4 * a;
  const out = a > 0.45;
  return (
    <>
      <path
        d={`M104 40L104 160L150 160Q${n2(166 + bulge)} 140 ${n2(160 + bulge * 0.6)} 106L164 100L166 52Q160 40 140 38Z`}
        fill={TORSO}
        fillOpacity={0.35}
        stroke={TORSO}
        strokeWidth={2.4}
      />
      <path
        d={`M106 102Q134 ${n2(84 + dip)} 162 100L${n2(160 + bulge * 0.6)} 106Q${n2(166 + bulge)} 140 150 158L106 158Z`}
        fill={ACCENT}
        fillOpacity={n2(0.22 + 0.36 * a)}
      />
      <path d={`M106 102Q134 ${n2(84 + dip)} 162 100`} stroke={WATER} strokeWidth={3} />
      <path d="M128 40L130 30" stroke={TORSO} strokeWidth={12} />
      <circle cx={134} cy={20} r={12} fill={HEAD} />
      <circle cx={150} cy={66} r={4} fill={HEAD} />
      <line x1={158} y1={66} x2={222} y2={66} stroke={LIGHT_BODY} strokeWidth={1.4} strokeDasharray="4 4" />
      {out ? (
        <Arrow x1={arrowX} y1={128} x2={arrowX + 20} y2={128} color={ACCENT} />
      ) : (
        <Arrow x1={arrowX + 20} y1={128} x2={arrowX} y2={128} color={WATER} />
      )}
    </>
  );
}

function BoxBreath({ phaseIndex, p }: { phaseIndex: number; p: number }) {
  const { x, y, inner } = boxBreathPose(phaseIndex, p);
  const side = 60 * inner;
  return (
    <>
      <rect
        x={92}
        y={40}
        width={96}
        height={96}
        rx={20}
        fill="#FFFFFF"
        fillOpacity={0.82}
        stroke="rgba(56,189,248,0.35)"
        strokeWidth={2}
      />
      <rect
        x={n2(140 - side / 2)}
        y={n2(88 - side / 2)}
        width={n2(side)}
        height={n2(side)}
        rx={12}
        fill={WATER}
        fillOpacity={0.16}
        stroke={WATER}
        strokeOpacity={0.4}
      />
      <circle cx={n2(x)} cy={n2(y)} r={7} fill={ACCENT} />
      <circle cx={n2(x)} cy={n2(y)} r={3} fill="#FFFFFF" />
      <Caption x={140} y={160} color={CAPTION} size={11}>
        4 · 4 · 4 · 4
      </Caption>
    </>
  );
}

function Lungs({ cue, p }: { cue: PhaseCue; p: number }) {
  const j = sighFill(cue, p);
  const colour = cue === 'hold' ? ACCENT : cue === 'contract' ? WATER : BLUE_GREY;
  const k = 0.78 + 0.28 * j;
  return (
    <>
      {cue === 'hold' && (
        <circle cx={140} cy={96} r={n2(48 + 9 * p)} stroke={ACCENT} strokeWidth={2} opacity={n2(1 - 0.6 * p)} />
      )}
      <g transform={`translate(140 96) scale(${n2(k * 1000) / 1000}) translate(-140 -96)`}>
        <path d="M140 40L140 74M140 74L126 84M140 74L154 84" stroke={TORSO} strokeWidth={5} />
        <path
          d="M132 74Q104 68 96 100Q90 132 108 138Q126 140 132 120Z"
          fill={colour}
          fillOpacity={n2(0.22 + 0.45 * j)}
          stroke={colour}
          strokeWidth={2.2}
        />
        <path
          d="M148 74Q176 68 184 100Q190 132 172 138Q154 140 148 120Z"
          fill={colour}
          fillOpacity={n2(0.22 + 0.45 * j)}
          stroke={colour}
          strokeWidth={2.2}
        />
      </g>
      <Caption x={140} y={166} color={CAPTION} size={12}>
        {`${Math.round(100 * j)}%`}
      </Caption>
    </>
  );
}

export function BreathingFigure({ cue, progress, modeId = null, phaseIndex = 0 }: BreathingFigureProps) {
  const uid = useFigureUid();
  const p = phaseFraction(progress);
  let scene;
  if (modeId === 'breath-diaphragm') scene = <Diaphragm a={activation(cue, p)} />;
  else if (modeId === 'breath-box') scene = <BoxBreath phaseIndex={phaseOrdinal(phaseIndex)} p={p} />;
  else scene = <Lungs cue={cue} p={p} />;
  return (
    <FigureSvg>
      <Backdrop uid={uid} />
      {scene}
    </FigureSvg>
  );
}
