// What the page knows about the exercise kinds outside their routines: the
// body zone and posture of each kind, the six body zones, the one-click care
// plans, and the small calculations the overview, schedule and analytics
// pages make from them.
import type { Locale } from '../i18n';
import { deepFreeze } from '../i18n/deepFreeze';
import type { DailyStats, ReminderTask } from '../ipc/records';
import type { BodyZone, BodyZoneId, CarePlan, ExerciseKind, ExerciseKindInfo, Posture } from './types';

/**
 * The table a locale selects: English exactly for "en", Chinese for anything
 * else. Callers pass the normalised page locale.
 */
export function tableLocale(locale: string = 'zh-CN'): Locale {
  return locale === 'en' ? 'en' : 'zh-CN';
}

const KIND_ROWS: readonly (readonly [ExerciseKind, BodyZoneId, Posture])[] = [
  ['eye_rest', 'eyes', 'seated_discreet'],
  ['micro_check', 'eyes', 'seated_discreet'],
  ['cervical', 'neck_back', 'seated_discreet'],
  ['upper_back', 'neck_back', 'seated_active'],
  ['thoracic_rotation', 'neck_back', 'seated_active'],
  ['wrist', 'wrist_hand', 'seated_active'],
  ['standing', 'lumbar_hip', 'stand_up'],
  ['hip_flexor', 'lumbar_hip', 'stand_up'],
  ['calf_raise', 'legs_energy', 'seated_discreet'],
  ['ankle_pump', 'legs_energy', 'seated_discreet'],
  ['chair_squat', 'legs_energy', 'stand_up'],
  ['kegel', 'core_breath', 'seated_discreet'],
  ['breathing', 'core_breath', 'seated_discreet'],
];

/**
 * The thirteen exercise kinds; the order groups the kinds of a zone in the
 * schedule and the studio.
 */
export const EXERCISE_KINDS: readonly ExerciseKindInfo[] = deepFreeze(
  KIND_ROWS.map(([kind, zone, posture]) => ({
    kind,
    taskId: `builtin-${kind.replace(/_/g, '-')}`,
    zone,
    posture,
  })),
);

/** The six body zones; the first is the fallback zone. */
export const BODY_ZONES: readonly BodyZone[] = deepFreeze([
  {
    id: 'neck_back',
    representativeKind: 'cervical',
    primaryTaskId: 'builtin-cervical',
    radarTargetPerDay: 2,
    title: { en: 'Neck & Upper Back', 'zh-CN': '颈肩与上背' },
    shortTitle: { en: 'Neck & Back', 'zh-CN': '颈肩背' },
    painTitle: { en: 'Stiff Neck & Back', 'zh-CN': '脖子肩膀僵' },
    symptomHint: {
      en: 'Forward head · Rounded shoulders · Tight mid-back',
      'zh-CN': '低头探颈 · 耸肩圆肩 · 中背发紧',
    },
  },
  {
    id: 'wrist_hand',
    representativeKind: 'wrist',
    primaryTaskId: 'builtin-wrist',
    radarTargetPerDay: 1,
    title: { en: 'Wrist & Hand', 'zh-CN': '手腕与指腱' },
    shortTitle: { en: 'Wrist & Hand', 'zh-CN': '手腕指' },
    painTitle: { en: 'Aching Wrists', 'zh-CN': '手腕手指酸' },
    symptomHint: {
      en: 'Keyboard strain · Carpal tension · Finger numbness',
      'zh-CN': '高频码字鼠标手 · 腕管指节酸麻',
    },
  },
  {
    id: 'lumbar_hip',
    representativeKind: 'standing',
    primaryTaskId: 'builtin-standing',
    radarTargetPerDay: 1,
    title: { en: 'Lumbar & Hips', 'zh-CN': '腰椎与髋臀' },
    shortTitle: { en: 'Lumbar & Hip', 'zh-CN': '腰与髋' },
    painTitle: { en: 'Lower-Back Ache', 'zh-CN': '久坐腰背酸' },
    symptomHint: {
      en: 'Seated disc load · Shortened hip flexors',
      'zh-CN': '椎间盘久坐受压 · 髋前侧缩短拉扯',
    },
  },
  {
    id: 'legs_energy',
    representativeKind: 'calf_raise',
    primaryTaskId: 'builtin-calf-raise',
    radarTargetPerDay: 2,
    title: { en: 'Legs & Energy', 'zh-CN': '下肢与活力' },
    shortTitle: { en: 'Legs & Flow', 'zh-CN': '腿与活力' },
    painTitle: { en: 'Heavy Legs & Slump', 'zh-CN': '腿麻饭后困' },
    symptomHint: {
      en: 'Leg swelling · Venous stasis · Post-meal fog',
      'zh-CN': '小腿淤胀发麻 · 午饭后血糖犯困',
    },
  },
  {
    id: 'eyes',
    representativeKind: 'eye_rest',
    primaryTaskId: 'builtin-eye-rest',
    radarTargetPerDay: 4,
    title: { en: 'Eyes & Jaw', 'zh-CN': '眼部与松颌' },
    shortTitle: { en: 'Eyes & Jaw', 'zh-CN': '眼与颌' },
    painTitle: { en: 'Dry Strained Eyes', 'zh-CN': '眼睛干涩胀' },
    symptomHint: {
      en: 'Blurred dry gaze · Unconscious jaw clenching',
      'zh-CN': '盯屏干涩模糊 · 不自觉紧咬牙关',
    },
  },
  {
    id: 'core_breath',
    representativeKind: 'breathing',
    primaryTaskId: 'builtin-breathing',
    radarTargetPerDay: 1,
    title: { en: 'Core & Breath', 'zh-CN': '核心与呼吸' },
    shortTitle: { en: 'Core & Breath', 'zh-CN': '核心呼吸' },
    painTitle: { en: 'Breath & Core', 'zh-CN': '憋气与核心' },
    symptomHint: {
      en: 'Screen-apnea tension · Seated pelvic support',
      'zh-CN': '盯屏浅呼吸紧绷 · 久坐盆底支撑',
    },
  },
] satisfies BodyZone[]);

/** One-click plans; applying one switches every other built-in task off. */
export const CARE_PLANS: readonly CarePlan[] = deepFreeze([
  {
    id: 'plan-coder-neck-wrist',
    iconKind: 'cervical',
    title: { en: 'Coder Neck & Wrist', 'zh-CN': '码字护颈腕' },
    badge: { en: 'Heavy Typing', 'zh-CN': '键鼠高频' },
    desc: {
      en: 'Enables Eye Rest, Cervical Reset, Wrist Glide & Hydration for heavy keyboard work',
      'zh-CN': '开启护眼、颈椎复位、腕指舒缓与饮水，专注保护重度键鼠部位',
    },
    enabledTaskIds: ['builtin-eye-rest', 'builtin-cervical', 'builtin-wrist', 'builtin-hydration'],
  },
  {
    id: 'plan-lumbar-legs',
    iconKind: 'standing',
    title: { en: 'Lumbar & Leg Relief', 'zh-CN': '久坐护腰腿' },
    badge: { en: 'Back & Flow', 'zh-CN': '护腰防麻' },
    desc: {
      en: 'Enables Lumbar Relief, Hip Flexor, Ankle Pump, Eye Rest & Hydration',
      'zh-CN': '开启腰椎减压、髂腰肌松解、桌下踝泵、护眼与饮水，卸载腰腿坐压',
    },
    enabledTaskIds: [
      'builtin-standing',
      'builtin-hip-flexor',
      'builtin-ankle-pump',
      'builtin-eye-rest',
      'builtin-hydration',
    ],
  },
  {
    id: 'plan-discreet-office',
    iconKind: 'calf_raise',
    title: { en: 'Discreet Office & Energy', 'zh-CN': '开放工位防困' },
    badge: { en: 'Open Office', 'zh-CN': '低调清醒' },
    desc: {
      en: 'Subtle Eye Rest, Cervical, Seated Calf, Post-Meal Squat, Sigh & Hydration',
      'zh-CN': '精选不张扬的护眼、颈椎、坐姿提踵、餐后起坐、生理叹息与饮水',
    },
    enabledTaskIds: [
      'builtin-eye-rest',
      'builtin-cervical',
      'builtin-calf-raise',
      'builtin-chair-squat',
      'builtin-breathing',
      'builtin-hydration',
    ],
  },
  {
    id: 'plan-minimal-focus',
    iconKind: 'hydration',
    title: { en: 'Minimal Low-Interrupt', 'zh-CN': '极简低打扰' },
    badge: { en: 'Deep Focus', 'zh-CN': '深度心流' },
    desc: {
      en: 'Keeps only Hydration, Cervical Reset & Lumbar Relief for ultra-quiet focus',
      'zh-CN': '仅保留饮水、颈椎复位与腰椎减压 3 项底线提醒，最大程度减少弹窗',
    },
    enabledTaskIds: ['builtin-hydration', 'builtin-cervical', 'builtin-standing'],
  },
] satisfies CarePlan[]);

/** The row of an exercise kind; nothing for hydration, custom or unknown kinds. */
export function exerciseKindInfo(kind: string): ExerciseKindInfo | undefined {
  return EXERCISE_KINDS.find((row) => row.kind === kind);
}

/** The zone a kind trains; kinds without a row fall back to the first zone. */
export function zoneOfKind(kind: string): BodyZone {
  const zoneId = exerciseKindInfo(kind)?.zone;
  return BODY_ZONES.find((zone) => zone.id === zoneId) ?? (BODY_ZONES[0] as BodyZone);
}

const POSTURE_LABELS: Readonly<Record<Locale, Readonly<Record<Posture, string>>>> = deepFreeze({
  en: { seated_discreet: 'Seated · Discreet', seated_active: 'Seated · Active', stand_up: 'Stand Up' },
  'zh-CN': { seated_discreet: '坐姿隐蔽', seated_active: '坐姿舒展', stand_up: '起身舒展' },
});

/** The badge text of a posture; nothing for an unknown posture. */
export function postureLabel(posture: string, locale: string = 'zh-CN'): string | undefined {
  const labels: Readonly<Partial<Record<string, string>>> = POSTURE_LABELS[tableLocale(locale)];
  return Object.hasOwn(labels, posture) ? labels[posture] : undefined;
}

/**
 * Sessions of a zone's kinds recorded in a day's statistics (the zone's
 * per-kind counters added up); 0 without statistics, nothing for an unknown
 * zone. Counters missing from older statistics count 0.
 */
export function zoneSetCount(zoneId: string, stats: Partial<DailyStats> | null | undefined): number | undefined {
  if (!BODY_ZONES.some((zone) => zone.id === zoneId)) return undefined;
  if (!stats) return 0;
  const counters = stats as Readonly<Partial<Record<string, unknown>>>;
  let total = 0;
  for (const row of EXERCISE_KINDS) {
    if (row.zone !== zoneId) continue;
    const count = counters[`${row.kind}_count`];
    if (typeof count === 'number' && Number.isFinite(count)) total += count;
  }
  return total;
}

/** Minutes assumed for an interval trigger that names none. */
const DEFAULT_INTERVAL_MINUTES = 45;
/** A fixed-time reminder is spread over a working day of this many hours. */
const WORKING_DAY_HOURS = 8;
/** A one-off countdown counts as a quarter of a reminder per hour. */
const COUNTDOWN_PER_HOUR = 0.25;

/**
 * Expected reminders per working hour of a task list, to one decimal
 * (halves rounded up). Only enabled tasks count; goals, snoozes and
 * do-not-disturb are not considered.
 */
export function estimateHourlyCadence(tasks: readonly Pick<ReminderTask, 'enabled' | 'trigger'>[]): number {
  let perHour = 0;
  for (const task of tasks) {
    if (!task.enabled) continue;
    const trigger = task.trigger;
    switch (trigger.type) {
      case 'interval':
        perHour += 60 / Math.max(1, trigger.every_minutes || DEFAULT_INTERVAL_MINUTES);
        break;
      case 'fixed_time':
        perHour += (trigger.times?.length ?? 0) / WORKING_DAY_HOURS;
        break;
      case 'countdown':
        perHour += COUNTDOWN_PER_HOUR;
        break;
    }
  }
  return Math.round(perHour * 10) / 10;
}

const twoDigits = (value: number): string => String(value).padStart(2, '0');

/**
 * A remaining time as the overview shows it: "--:--" for none, "04:05"
 * under an hour, "1h 05m" from an hour on.
 */
export function formatCountdown(seconds: number | null | undefined): string {
  if (seconds == null || !Number.isFinite(seconds)) return '--:--';
  const total = Math.max(0, Math.floor(seconds));
  if (total < 3600) return `${twoDigits(Math.floor(total / 60))}:${twoDigits(total % 60)}`;
  return `${Math.floor(total / 3600)}h ${twoDigits(Math.floor((total % 3600) / 60))}m`;
}
