// The eye routines: a distant gaze out of a window with regular blinks, an
// eye tracing a slow orbit, a closed resting eye, near-and-far focusing with
// a lens that thickens for near sight, and palming with warm cupped hands.
import type { PhaseCue } from '../types';
import { Backdrop, Caption, FigureSvg, useFigureUid } from './frame';
import { easeOutCubic, n2, phaseFraction, phaseOrdinal, wave } from './figureMath';
import { ACCENT, DARKEST, HEAD, HIGHLIGHT, LIGHT_BLUE, LIGHT_BODY, PUPIL, WARM, WATER } from './palette';

export interface EyeRestFigureProps {
  cue: PhaseCue;
  progress: number;
  modeId?: string | null | undefined;
  phaseIndex?: number | undefined;
  en: boolean;
}

/** How far the window's lid is down (0..66): four blinks per phase, each at the end of a quarter. */
export function blinkLid(progress: number): number {
  const n = (4 * phaseFraction(progress)) % 1;
  return n > 0.88 ? 66 * Math.sin((Math.PI * (n - 0.88)) / 0.12) : 0;
}

/** Near-far focusing: 1 focused near (30 cm) .. 0 relaxed far. */
export function focusNearness(cue: PhaseCue, progress: number): number {
  const k = easeOutCubic(Math.min(1, 2.2 * phaseFraction(progress)));
  return cue === 'contract' ? k : 1 - k;
}

function ClosedEye({ x, y, lashes = 0 }: { x: number; y: number; lashes?: number }) {
  return (
    <g stroke={DARKEST}>
      <path d={`M${x - 26} ${y}Q${x} ${y + 14} ${x + 26} ${y}`} strokeWidth={3} />
      {Array.from({ length: lashes }, (_, i) => {
        const t = (i + 1) / (lashes + 1);
        const lx = x - 26 + 52 * t;
        const ly = y + 14 * 2 * t * (1 - t);
        return <line key={i} x1={n2(lx)} y1={n2(ly)} x2={n2(lx + (t - 0.5) * 6)} y2={n2(ly + 7)} strokeWidth={2} />;
      })}
    </g>
  );
}

function Palming({ p }: { p: number }) {
  const w = 0.6 + 0.4 * wave(p);
  return (
    <>
      <rect x={8} y={6} width={264} height={172} rx={18} fill={WARM} fillOpacity={n2(0.18 + 0.14 * w)} />
      {[102, 178].map((x) => (
        <g key={x}>
          <circle
            cx={x}
            cy={92}
            r={n2(18 + 8 * w)}
            stroke={WARM}
            strokeWidth={2}
            strokeDasharray="4 4"
            opacity={n2(0.35 + 0.25 * w)}
          />
          <ClosedEye x={x} y={90} />
          <path
            d={`M${x - 34} 112Q${x - 38} 64 ${x} 58Q${x + 38} 64 ${x + 34} 112`}
            stroke={HEAD}
            strokeWidth={9}
            opacity={0.8}
          />
        </g>
      ))}
    </>
  );
}

function NearFar({ near, d, en }: { near: boolean; d: number; en: boolean }) {
  const colour = near ? WATER : ACCENT;
  const focal = 236 - 102 * d;
  return (
    <>
      <path d="M26 92Q48 62 70 92Q48 122 26 92Z" fill="#FFFFFF" stroke={DARKEST} strokeWidth={2.2} />
      <circle cx={52} cy={92} r={8} fill={LIGHT_BLUE} />
      <circle cx={52} cy={92} r={3.6} fill={PUPIL} />
      <ellipse
        cx={72}
        cy={92}
        rx={n2(5.2 + 3.6 * d)}
        ry={18}
        fill={colour}
        fillOpacity={0.35}
        stroke={colour}
        strokeWidth={1.8}
      />
      <g stroke={colour} strokeWidth={1.4} strokeDasharray="4 4" opacity={0.8}>
        <line x1={72} y1={76} x2={n2(focal)} y2={92} />
        <line x1={72} y1={108} x2={n2(focal)} y2={92} />
      </g>
      <g opacity={near ? 1 : 0.35}>
        <rect x={128} y={78} width={12} height={28} rx={3} fill={WATER} fillOpacity={0.8} />
        <Caption x={134} y={122} color={WATER}>
          30cm
        </Caption>
      </g>
      <g opacity={near ? 0.35 : 1}>
        <path d="M226 104L236 80L246 104Z" fill={ACCENT} fillOpacity={0.8} />
        <Caption x={236} y={122} color={ACCENT}>
          6m+
        </Caption>
      </g>
      <Caption x={156} y={36} color={colour} size={11}>
        {near ? (en ? 'Near Focus · 30cm' : '近点定焦 · 30cm') : en ? 'Far Relax · 6m+' : '远景释放 · 6m+'}
      </Caption>
    </>
  );
}

function DistantGaze({ uid, p }: { uid: string; p: number }) {
  const lid = blinkLid(p);
  const settle = n2(0.88 + 0.12 * easeOutCubic(Math.min(1, 3 * p)));
  return (
    <>
      <defs>
        <clipPath id={`${uid}-window`}>
          <rect x={34} y={18} width={212} height={132} rx={16} />
        </clipPath>
        <linearGradient id={`${uid}-sky`} x1="0" y1="0" x2="0" y2="1">
          <stop offset="0%" stopColor="#DCE8F0" />
          <stop offset="55%" stopColor="#E7EFEA" />
          <stop offset="100%" stopColor="#D5E4DC" />
        </linearGradient>
      </defs>
      <g clipPath={`url(#${uid}-window)`}>
        <rect x={34} y={18} width={212} height={132} fill={`url(#${uid}-sky)`} />
        <circle cx={196} cy={50} r={13} fill="#FDE68A" />
        <path d={`M${n2(80 + 18 * p)} 52q4 -5 8 0q4 -5 8 0`} stroke="#3B7A9E" strokeOpacity={0.3} strokeWidth={2} />
        <path d="M34 118L82 82L112 104L150 70L196 108L246 88V150H34Z" fill="#0F766E" fillOpacity={0.42} />
        <path d="M34 132Q90 110 140 128T246 124V150H34Z" fill={ACCENT} fillOpacity={0.38} />
        {lid > 0 && <rect x={34} y={18} width={212} height={n2(lid)} fill="#E5E6E0" fillOpacity={0.82} />}
      </g>
      <rect x={34} y={18} width={212} height={132} rx={16} stroke={LIGHT_BODY} strokeWidth={3} />
      <g transform={`translate(140 76) scale(${settle}) translate(-140 -76)`} stroke={ACCENT} strokeWidth={2.2}>
        <path d="M112 64V58H120M168 64V58H160M112 88V94H120M168 88V94H160" />
      </g>
      <Caption x={140} y={80} color={ACCENT} size={12}>
        6m+
      </Caption>
    </>
  );
}

function ClosedRest({ p }: { p: number }) {
  return (
    <>
      <path d="M90 58Q140 40 190 58" stroke={HEAD} strokeWidth={4} />
      <ClosedEye x={140} y={88} lashes={5} />
      <path
        d="M70 130Q105 120 140 130T210 130"
        stroke={WATER}
        strokeWidth={2}
        strokeDasharray="5 5"
        opacity={n2(0.45 + 0.35 * wave(p))}
      />
    </>
  );
}

function OrbitEye({ uid, p }: { uid: string; p: number }) {
  const a = 2 * Math.PI * p - Math.PI / 2;
  const ix = 140 + 34 * Math.cos(a);
  const iy = 88 + 15 * Math.sin(a);
  const almond = 'M60 88Q140 32 220 88Q140 144 60 88Z';
  return (
    <>
      <defs>
        <clipPath id={`${uid}-eye`}>
          <path d={almond} />
        </clipPath>
      </defs>
      <path d={almond} fill="#FFFFFF" />
      <ellipse cx={140} cy={88} rx={34} ry={15} stroke={WATER} strokeWidth={1.2} strokeDasharray="3 4" opacity={0.6} />
      <g clipPath={`url(#${uid}-eye)`}>
        <circle cx={n2(ix)} cy={n2(iy)} r={18} fill={LIGHT_BLUE} />
        <circle cx={n2(ix)} cy={n2(iy)} r={8.5} fill={PUPIL} />
        <circle cx={n2(ix + 5)} cy={n2(iy - 5)} r={3} fill={HIGHLIGHT} />
      </g>
      <path d={almond} stroke={DARKEST} strokeWidth={2.6} />
    </>
  );
}

export function EyeRestFigure({ cue, progress, modeId = null, phaseIndex = 0, en }: EyeRestFigureProps) {
  const uid = useFigureUid();
  const p = phaseFraction(progress);
  let scene;
  if (modeId === 'eye-focus-palm' && (cue === 'relax' || phaseOrdinal(phaseIndex) >= 6)) scene = <Palming p={p} />;
  else if (modeId === 'eye-focus-palm') scene = <NearFar near={cue === 'contract'} d={focusNearness(cue, p)} en={en} />;
  else if (cue === 'focus') scene = <DistantGaze uid={uid} p={p} />;
  else if (cue === 'relax') scene = <ClosedRest p={p} />;
  else scene = <OrbitEye uid={uid} p={p} />;
  return (
    <FigureSvg>
      <Backdrop uid={uid} />
      {scene}
    </FigureSvg>
  );
}
