// The calf raises: seated under a desk (the soleus push-up, heel rising on
// the ball of the foot) or standing with a hand on the desk.
import type { PhaseCue } from '../types';
import { Backdrop, Desk, FigureSvg, Floor, Foot, LabelPill, Limb, SideChair, useFigureUid } from './frame';
import { easeOutCubic, n2, phaseFraction, rotateAbout, smoothstep, type Point } from './figureMath';
import { solveTwoBoneLimb } from './solveTwoBoneLimb';
import { calfMuscleColour, StandingCalfFigure } from './StandingCalfFigure';
import { ACCENT, DARKEST, HEAD, LIGHT_BLUE_2, LIMB, PILL_TEXT, TORSO, WATER, FURNITURE } from './palette';

export interface CalfRaiseFigureProps {
  cue: PhaseCue;
  progress: number;
  standing: boolean;
  en: boolean;
}

/** How far the heel is up: 0 flat .. 1 at the top. */
export function calfLift(cue: PhaseCue, progress: number): number {
  const p = phaseFraction(progress);
  if (cue === 'contract') return easeOutCubic(p);
  if (cue === 'hold') return 1;
  if (cue === 'relax') return 1 - smoothstep(p);
  return 0.35;
}

/** The seated badge: the word for the soleus while holding, else the heel height. */
export function seatedCalfBadge(cue: PhaseCue, lift: number, en: boolean): string {
  if (cue === 'hold') return en ? 'Soleus' : '比目鱼肌';
  return `+${Math.round(65 * lift)}mm`;
}

const BALL = { x: 182, y: 152 };
const HIP = { x: 82, y: 92 };

function footPoint(local: Point, pivot: Point, deg: number): Point {
  return rotateAbout(pivot.x + local.x, pivot.y + local.y, pivot.x, pivot.y, deg);
}

function SeatedCalf({
  uid,
  cue,
  p,
  lift: j,
  en,
}: {
  uid: string;
  cue: PhaseCue;
  p: number;
  lift: number;
  en: boolean;
}) {
  const turn = 28 * j;
  const ankle = footPoint({ x: -33, y: -13 }, BALL, turn);
  const heel = footPoint({ x: -40, y: -2 }, BALL, turn);
  const toe = footPoint({ x: 10, y: 1 }, BALL, turn);
  const knee = solveTwoBoneLimb(HIP.x, HIP.y, ankle.x, ankle.y, 68, 56, 1);
  const backPivot = { x: 174, y: 150 };
  const backTurn = 0.65 * j * 24;
  const backAnkle = footPoint({ x: -33, y: -13 }, backPivot, backTurn);
  const backHeel = footPoint({ x: -40, y: -2 }, backPivot, backTurn);
  const backKnee = solveTwoBoneLimb(78, 89, backAnkle.x, backAnkle.y, 67, 55, 1);
  const muscle = calfMuscleColour(cue, j);

  // The soleus lies along the back of the lower shin, bulging as it works.
  const dx = ankle.x - knee.kx;
  const dy = ankle.y - knee.ky;
  const len = Math.hypot(dx, dy) || 1;
  const bx = -dy / len;
  const by = dx / len;
  const at = (t: number) => ({ x: knee.kx + dx * t, y: knee.ky + dy * t });
  const top = at(0.22);
  const bottom = at(0.9);
  const mid = at(0.5);
  const bulge = 15.5 + 4.2 * j;
  const soleus = `M${n2(top.x)} ${n2(top.y)}Q${n2(mid.x + bx * bulge * 2)} ${n2(mid.y + by * bulge * 2)} ${n2(bottom.x)} ${n2(bottom.y)}Z`;

  const z = (24 * p) % 16;
  const badgeGreen = j > 0.45;
  return (
    <>
      <defs>
        <linearGradient id={`${uid}-soleus`} x1="0" y1="0" x2="0" y2="1">
          <stop offset="0%" stopColor={LIGHT_BLUE_2} stopOpacity={0.65} />
          <stop offset="100%" stopColor={muscle} stopOpacity={n2(0.55 + 0.45 * j)} />
        </linearGradient>
      </defs>
      <Floor />
      <SideChair x1={40} x2={98} seatY={98} />
      <Desk x1={150} x2={270} topY={66} />
      <rect x={206} y={44} width={40} height={22} rx={3} fill={FURNITURE} opacity={0.7} />
      <path d="M254 66L254 34L244 28" stroke={FURNITURE} strokeWidth={3} />
      <circle cx={242} cy={30} r={5} fill="#FDE68A" opacity={0.8} />
      <g opacity={0.32}>
        <Limb
          points={[
            [78, 89],
            [backKnee.kx, backKnee.ky],
            [backAnkle.x, backAnkle.y],
          ]}
          color={LIMB}
          width={12}
        />
        <Foot ankle={backAnkle} heel={backHeel} toe={footPoint({ x: 10, y: 1 }, backPivot, backTurn)} color={DARKEST} />
      </g>
      <ellipse cx={n2(heel.x + 6)} cy={157} rx={n2(24 - 9 * j)} ry={3} fill={DARKEST} opacity={n2(0.45 - 0.25 * j)} />
      <Limb
        points={[
          [82, 92],
          [88, 44],
        ]}
        color={TORSO}
        width={22}
      />
      <circle cx={92} cy={27} r={13} fill={HEAD} />
      <Limb
        points={[
          [90, 50],
          [126, 62],
          [170, 62],
        ]}
        color={DARKEST}
        width={7}
      />
      <Limb
        points={[
          [HIP.x, HIP.y],
          [knee.kx, knee.ky],
        ]}
        color={LIMB}
        width={15}
      />
      <Limb
        points={[
          [knee.kx, knee.ky],
          [ankle.x, ankle.y],
        ]}
        color={LIMB}
        width={12}
      />
      <path d={soleus} fill={`url(#${uid}-soleus)`} />
      <Foot ankle={ankle} heel={heel} toe={toe} color={DARKEST} />
      {j > 0.12 && (
        <g stroke={WATER} strokeWidth={1.4}>
          <line x1={n2(heel.x)} y1={n2(heel.y + 4)} x2={n2(heel.x)} y2={157} strokeDasharray="2 3" />
          <path
            d={`M${n2(heel.x - 3)} ${n2(heel.y + 8)}L${n2(heel.x)} ${n2(heel.y + 4)}L${n2(heel.x + 3)} ${n2(heel.y + 8)}`}
          />
        </g>
      )}
      {j > 0.25 &&
        [0, 1].map((k) => {
          const f = Math.max(0.22, 0.78 - (0.55 * (z + 8 * k)) / 24);
          const dot = at(f);
          return (
            <circle
              key={k}
              cx={n2(dot.x + bx * 5)}
              cy={n2(dot.y + by * 5)}
              r={2.6}
              fill="#FFFFFF"
              opacity={n2(0.35 + 0.65 * j)}
            />
          );
        })}
      <rect
        x={194}
        y={118}
        width={72}
        height={22}
        rx={11}
        fill={badgeGreen ? 'rgba(16,185,129,0.18)' : 'rgba(56,189,248,0.14)'}
      />
      <text x={230} y={133} textAnchor="middle" fontSize={11} fontWeight={700} fill={PILL_TEXT}>
        {seatedCalfBadge(cue, j, en)}
      </text>
      <LabelPill x={114} y={10} width={84} label={en ? 'Seated' : '坐姿'} />
    </>
  );
}

export function CalfRaiseFigure({ cue, progress, standing, en }: CalfRaiseFigureProps) {
  const uid = useFigureUid();
  const p = phaseFraction(progress);
  const j = calfLift(cue, p);
  if (standing) return <StandingCalfFigure uid={uid} cue={cue} lift={j} progress={p} en={en} />;
  return (
    <FigureSvg>
      <Backdrop uid={uid} color={j > 0.45 ? ACCENT : WATER} />
      <SeatedCalf uid={uid} cue={cue} p={p} lift={j} en={en} />
    </FigureSvg>
  );
}
