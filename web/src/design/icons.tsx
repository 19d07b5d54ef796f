// The page's icons: the product logo and mark, the line pictograms of the
// modules, habit presets and navigation, and the Lucide icons the buttons use.
//
// Line pictograms share one frame (`StrokeIcon`): a 24 x 24 view box, no
// fill, a 1.6 stroke in the current colour with round caps and joins, hidden
// from assistive technology. Each has exactly one shape filled faintly in the
// current colour as an accent (`ACCENT`).
import type { ReactNode } from 'react';

export {
  ArrowLeft,
  ArrowRight,
  ArrowUpRight,
  Check,
  ChevronLeft,
  ChevronRight,
  Download,
  Film,
  Image,
  Pause,
  Play,
  Plus,
  RefreshCw,
  RotateCcw,
  SlidersHorizontal,
  Trash2,
  Upload,
  Volume2,
  VolumeX,
  X,
} from 'lucide-react';

/** The accent fill of a pictogram's one highlighted shape. */
const ACCENT = { fill: 'currentColor', fillOpacity: 0.14 } as const;

interface SizedIconProps {
  size?: number;
  className?: string | undefined;
}

/** Path of a circle arc of radius `r` around (cx, cy), open to the right by ±`halfGapDeg`. */
function openArc(cx: number, cy: number, r: number, halfGapDeg: number): string {
  const a = (halfGapDeg * Math.PI) / 180;
  const x = +(cx + r * Math.cos(a)).toFixed(2);
  const dy = +(r * Math.sin(a)).toFixed(2);
  return `M${x} ${+(cy - dy).toFixed(2)}A${r} ${r} 0 1 0 ${x} ${+(cy + dy).toFixed(2)}`;
}

/** The logo on its dark rounded square (40 x 40 view box). */
export function BrandLogo({ size = 28, className }: SizedIconProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 40 40"
      fill="none"
      strokeLinecap="round"
      strokeLinejoin="round"
      className={className}
      aria-hidden="true"
    >
      <rect
        x={1.5}
        y={1.5}
        width={37}
        height={37}
        rx={9.5}
        fill="#17332B"
        stroke="#FFFFFF"
        strokeOpacity={0.14}
        strokeWidth={1}
      />
      <path d={openArc(20, 20, 10.4, 42)} stroke="#F4F6F4" strokeWidth={2.1} />
      <path d={openArc(20, 20, 6.9, 50)} stroke="#58C4A3" strokeWidth={1.8} />
      <path d="M11.6 20H16.4L17.8 17.6L19.2 20H30.4" stroke="#F4F6F4" strokeWidth={1.8} />
      <circle cx={17.8} cy={15.55} r={1.15} fill="#58C4A3" />
    </svg>
  );
}

/** The logo's mark alone, in the current colour with an accent inner arc (24 x 24 view box). */
export function BrandMark({ size = 16, className }: SizedIconProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      strokeLinecap="round"
      strokeLinejoin="round"
      className={className}
      aria-hidden="true"
    >
      <path d={openArc(12, 12, 9.36, 42)} stroke="currentColor" strokeWidth={1.9} />
      <path d={openArc(12, 12, 6.21, 50)} stroke="var(--mv-accent)" strokeWidth={1.7} />
      <path d="M4.44 12H8.76L10.02 9.84L11.28 12H21.36" stroke="currentColor" strokeWidth={1.7} />
      <circle cx={10.02} cy={8} r={1.05} fill="var(--mv-accent)" />
    </svg>
  );
}

export interface StrokeIconProps extends SizedIconProps {
  children?: ReactNode;
}

/** The common frame of the line pictograms. */
export function StrokeIcon({ size = 20, className, children }: StrokeIconProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.6}
      strokeLinecap="round"
      strokeLinejoin="round"
      className={className}
      aria-hidden="true"
    >
      {children}
    </svg>
  );
}

// ---- module kinds -------------------------------------------------------------

const CLOCK = (
  <>
    <circle cx={12} cy={12} r={8.5} {...ACCENT} />
    <path d="M12 7.5V12l3.2 2" />
  </>
);

const KIND_SHAPES: Readonly<Record<string, ReactNode>> = {
  cervical: (
    <>
      <circle cx={12} cy={5.8} r={3} />
      <rect x={10.4} y={9} width={3.2} height={4} rx={0.8} {...ACCENT} />
      <path d="M4 20.5c0-4.4 3.5-7.2 8-7.2s8 2.8 8 7.2" />
    </>
  ),
  kegel: (
    <>
      <path d="M4 9c0 6.2 3.6 10.5 8 10.5S20 15.2 20 9Z" {...ACCENT} />
      <path d="M12 15.5V3.5M9 6.5l3-3 3 3" />
    </>
  ),
  calf_raise: (
    <>
      <path d="M9.5 2.5V11M12.5 2.5V11" />
      <path d="M9.5 11c-.5 2.1-.1 3.7 1.5 5l6 4.2h3.5l-.7-1.6-6.8-5.4c-.8-.8-1.5-1.6-1.5-2.2Z" {...ACCENT} />
      <path d="M3 21.5h18M4.5 16.5v-7M2.8 11.2l1.7-1.7 1.7 1.7" />
    </>
  ),
  eye_rest: (
    <>
      <path d="M2 12c2.6-4.6 6-6.8 10-6.8s7.4 2.2 10 6.8c-2.6 4.6-6 6.8-10 6.8S4.6 16.6 2 12Z" />
      <circle cx={12} cy={12} r={3.2} {...ACCENT} />
    </>
  ),
  hydration: (
    <>
      <path d="M12 3.2s-6.5 7-6.5 11.3a6.5 6.5 0 0 0 13 0C18.5 10.2 12 3.2 12 3.2Z" />
      <path d="M5.5 14.5a6.5 6.5 0 0 0 13 0Z" {...ACCENT} />
    </>
  ),
  wrist: (
    <>
      <path d="M8 12.5V6.2M10.5 12V4.6M13 12V5.2M15.5 12.8V7.4M8 13.2 5.6 10.6" />
      <path d="M6.6 12.2c0 3.9 1.7 5.8 5 5.8 3 0 4.9-1.9 4.9-5.8" />
      <rect x={4} y={19} width={16} height={2.6} rx={1.3} {...ACCENT} />
    </>
  ),
  upper_back: (
    <>
      <circle cx={12} cy={4.6} r={2} />
      <path d="M9 8.6h6l-1 9.6h-4Z" {...ACCENT} />
      <path d="M9 9.4 5.6 8 4 4.2M15 9.4 18.4 8 20 4.2" />
      <path d="M12 10.6v4.8M10.3 13.7l1.7 1.7 1.7-1.7M10.4 18.2 10 21.5M13.6 18.2l.4 3.3" />
    </>
  ),
  standing: (
    <>
      <circle cx={12} cy={4} r={2} />
      <path d="M12 6.5v5M12 8.2 8.6 11.6M12 8.2l3.4 3.4" />
      <rect x={9.5} y={11.4} width={5} height={3.2} rx={1.5} {...ACCENT} />
      <path d="M10.6 14.6 10.2 21M13.4 14.6l.4 6.4" />
    </>
  ),
  breathing: (
    <>
      <path d="M12 3v8M12 11l-2 2M12 11l2 2" />
      <path
        d="M10 8.2C7 8.2 4.5 12.2 4.5 17c0 2.4 1.6 3.5 3.5 3 1.4-.4 2-1.4 2-3Zm4 0c3 0 5.5 4 5.5 8.8 0 2.4-1.6 3.5-3.5 3-1.4-.4-2-1.4-2-3Z"
        {...ACCENT}
      />
    </>
  ),
  micro_check: (
    <>
      <circle cx={12} cy={12} r={9} {...ACCENT} />
      <path d="m8 12.4 2.9 2.9L16.4 9.4" />
    </>
  ),
  chair_squat: (
    <>
      <path d="M4 8v13M10 15.5V21" />
      <rect x={4} y={14} width={6} height={1.8} rx={0.8} {...ACCENT} />
      <circle cx={15} cy={4.6} r={2} />
      <path d="M15 7l-1 5.5 2.8 3v5.5M14.6 8.8l3.4 2" />
      <path d="M20.6 15V8.8M18.9 10.5l1.7-1.7 1.7 1.7" />
    </>
  ),
  hip_flexor: (
    <>
      <circle cx={12} cy={3.8} r={2} />
      <path d="M12 6.3v5.2M12 8 9.2 10.6M12 8l2.8 2.6" />
      <path d="M12 12.5l4.6 2.8V21M12 12.5 8.2 16.4 4.4 20.6H3" />
      <circle cx={12} cy={12.4} r={1.9} {...ACCENT} />
    </>
  ),
  thoracic_rotation: (
    <>
      <circle cx={12} cy={4.4} r={2} />
      <path d="M12 6.9V21M12 9.2 8.6 12M12 9.2l3.4 2.8" />
      <ellipse cx={12} cy={13} rx={8.2} ry={3} {...ACCENT} />
      <path d="m18.4 9.2 1.9.9-.8 2" />
    </>
  ),
  ankle_pump: (
    <>
      <path d="M8 2.5v11" />
      <path d="M8 13.5c0 3.3 1.2 5.2 3.8 5.2h5.4a1.6 1.6 0 0 0 .2-3.2L12.2 13.5Z" {...ACCENT} />
      <path d="M14.6 4.6a6.4 6.4 0 0 1 5.2 5.8M19.8 10.4l-1.9-.8M19.8 10.4l.9-1.9" />
    </>
  ),
};

export interface KindIconProps extends SizedIconProps {
  kind: string;
}

/** The pictogram of a module kind; any kind without one (custom included) shows a clock. */
export function KindIcon({ kind, size = 20, className }: KindIconProps) {
  const shape = Object.hasOwn(KIND_SHAPES, kind) ? KIND_SHAPES[kind] : CLOCK;
  return (
    <StrokeIcon size={size} className={className}>
      {shape}
    </StrokeIcon>
  );
}

// ---- habit presets ------------------------------------------------------------

export type PresetIconKey = 'sit_stand' | 'post_lunch' | 'posture_align' | 'walk_break';

const PRESET_SHAPES: Readonly<Record<PresetIconKey, ReactNode>> = {
  sit_stand: (
    <>
      <rect x={3} y={11} width={18} height={2.8} rx={1} {...ACCENT} />
      <path d="M6 13.8V21M18 13.8V21M12 8.5V3M9.2 5.8 12 3l2.8 2.8" />
    </>
  ),
  post_lunch: (
    <>
      <path d="M6 3v5a2.5 2.5 0 0 0 5 0V3M8.5 3v18" />
      <path d="M16.5 3c1.9.9 2.7 3.7 2.7 8h-2.7Z" {...ACCENT} />
      <path d="M16.5 11v10" />
    </>
  ),
  posture_align: (
    <>
      <path d="M4 6v14M20 6v14" />
      <circle cx={12} cy={5} r={2} {...ACCENT} />
      <path d="M12 7.5V15M12 15l-2 5M12 15l2 5M12 9.5 9.4 12M12 9.5l2.6 2.5" />
      <path d="M2.5 12.5h19" strokeDasharray="2 2.2" />
    </>
  ),
  walk_break: (
    <>
      <circle cx={13.4} cy={4} r={2} {...ACCENT} />
      <path d="M12.8 6.8 11 13.2M11 13.2 8 20.5M11 13.2l3.2 2.8 1 4.5M12.4 8.6 9 11.2M12.4 8.6l3.4 2.6" />
    </>
  ),
};

export interface PresetIconProps extends SizedIconProps {
  iconKey: string;
}

/** The pictogram of a workday habit preset; an unknown key falls back to the clock. */
export function PresetIcon({ iconKey, size = 20, className }: PresetIconProps) {
  const shape = Object.hasOwn(PRESET_SHAPES, iconKey) ? PRESET_SHAPES[iconKey as PresetIconKey] : CLOCK;
  return (
    <StrokeIcon size={size} className={className}>
      {shape}
    </StrokeIcon>
  );
}

// ---- navigation ---------------------------------------------------------------

export type NavIconName = 'overview' | 'schedule' | 'studio' | 'analytics' | 'settings' | 'privacy';

const SUN_RAYS = Array.from({ length: 8 }, (_, i) => {
  const a = (i * Math.PI) / 4;
  const p = (r: number) => `${+(12 + r * Math.cos(a)).toFixed(2)} ${+(12 + r * Math.sin(a)).toFixed(2)}`;
  return `M${p(6.2)}L${p(8.8)}`;
}).join('');

const NAV_SHAPES: Readonly<Record<NavIconName, ReactNode>> = {
  overview: (
    <>
      <rect x={3.5} y={3.5} width={7} height={7} rx={1.8} />
      <rect x={13.5} y={3.5} width={7} height={7} rx={1.8} />
      <rect x={3.5} y={13.5} width={7} height={7} rx={1.8} />
      <rect x={13.5} y={13.5} width={7} height={7} rx={1.8} {...ACCENT} />
    </>
  ),
  schedule: CLOCK,
  studio: (
    <>
      <path d="M3 4.5h18M8 4.5l2.4 6M16 4.5l-2.4 6" />
      <circle cx={12} cy={8.6} r={1.9} {...ACCENT} />
      <path d="M10.4 10.6h3.2M12 10.6v5.6M12 16.2l-2 4.8M12 16.2l2 4.8" />
    </>
  ),
  analytics: (
    <>
      <path d="M4 3.5V20h16.5" />
      <rect x={7.4} y={12} width={2.6} height={5} rx={0.8} />
      <rect x={11.6} y={7.5} width={2.6} height={9.5} rx={0.8} {...ACCENT} />
      <rect x={15.8} y={10.2} width={2.6} height={6.8} rx={0.8} />
    </>
  ),
  settings: (
    <>
      <circle cx={12} cy={12} r={3.4} {...ACCENT} />
      <path d={SUN_RAYS} />
    </>
  ),
  privacy: (
    <>
      <path d="M12 3l7 3v5.5c0 4.5-3 8-7 9.5-4-1.5-7-5-7-9.5V6Z" {...ACCENT} />
      <path d="m9 12 2.2 2.2L15.2 10" />
    </>
  ),
};

export interface NavIconProps extends SizedIconProps {
  name: NavIconName;
}

/** The pictogram of a sidebar tab (and the privacy shield). */
export function NavIcon({ name, size = 18, className }: NavIconProps) {
  return (
    <StrokeIcon size={size} className={className}>
      {NAV_SHAPES[name]}
    </StrokeIcon>
  );
}
