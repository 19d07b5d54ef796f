// The water glass of the hydration reminder: filled to the share of the day's
// goal already drunk. It never moves by itself; only a new ratio changes it.
import { useFigureUid } from './frame';
import { clampRange, n2 } from './figureMath';
import { LIGHT_BLUE_2, WATER } from './palette';

/** The lowest fill: an untouched goal still shows a little water. */
export const GLASS_MIN_FILL = 0.12;
const BOTTOM = 122;
const HEIGHT = 76;

/** The height (y) of the water surface for a share of the goal. */
export function glassWaterLevel(ratio: number): number {
  return BOTTOM - HEIGHT * clampRange(ratio, GLASS_MIN_FILL, 1);
}

const GLASS_PATH = 'M42 26H118L106 122Q104.8 130 95 130H65Q55.2 130 54 122Z';

export function HydrationGlass({ ratio, compact = false }: { ratio: number; compact?: boolean }) {
  const uid = useFigureUid();
  const level = glassWaterLevel(ratio);
  const back = n2(level);
  const front = n2(level + 1.6);
  const size = compact ? { width: 64, height: 64 } : { width: 176, height: 144 };
  return (
    <svg
      viewBox="0 0 160 150"
      {...size}
      aria-hidden="true"
      fill="none"
      strokeLinecap="round"
      strokeLinejoin="round"
      style={{ display: 'block', margin: '0 auto', maxWidth: '100%', maxHeight: '100%' }}
    >
      <defs>
        <clipPath id={`${uid}-glass`}>
          <path d={GLASS_PATH} />
        </clipPath>
        <linearGradient id={`${uid}-water`} x1="0" y1="0" x2="0" y2="1">
          <stop offset="0%" stopColor={WATER} stopOpacity={0.88} />
          <stop offset="100%" stopColor="#0284C7" stopOpacity={0.92} />
        </linearGradient>
      </defs>
      <path d={GLASS_PATH} fill="#FFFFFF" fillOpacity={0.55} />
      <g clipPath={`url(#${uid}-glass)`}>
        <path
          d={`M30 ${back}Q45 ${n2(back - 3.5)} 60 ${back}T90 ${back}T120 ${back}T150 ${back}V140H30Z`}
          fill={LIGHT_BLUE_2}
          fillOpacity={0.45}
        />
        <path
          d={`M20 ${front}Q35 ${n2(front + 3)} 50 ${front}T80 ${front}T110 ${front}T140 ${front}V140H20Z`}
          fill={`url(#${uid}-water)`}
        />
        <circle cx={72} cy={n2(Math.min(120, level + 22))} r={2.6} fill="#E0F2FE" fillOpacity={0.65} />
        <circle cx={88} cy={n2(Math.min(122, level + 36))} r={1.8} fill="#E0F2FE" fillOpacity={0.55} />
        <circle cx={78} cy={n2(Math.min(124, level + 48))} r={2.2} fill="#E0F2FE" fillOpacity={0.45} />
      </g>
      <path d={GLASS_PATH} stroke={WATER} strokeOpacity={0.7} strokeWidth={3} />
      <ellipse
        cx={80}
        cy={26}
        rx={38}
        ry={5.5}
        fill="#FFFFFF"
        fillOpacity={0.7}
        stroke={WATER}
        strokeOpacity={0.7}
        strokeWidth={2}
      />
      <path d="M52 38L60 112" stroke="#FFFFFF" strokeOpacity={0.75} strokeWidth={3} />
    </svg>
  );
}
