// Everything the analytics screen shows, computed from the statistics
// history and today's statistics: streaks, the chosen period's days and
// sums, the chart's days and scales, the per-kind breakdown, the body-balance
// radar and the 16-week heat map. Pure functions of the data and of "now".

import { BODY_ZONES, EXERCISE_KINDS, type BodyZoneId } from '../../exercise';
import type { DailyStats } from '../../ipc/records';
import { addDays, dayDifference, localDateKey, monthDayLabel, parseDateKey } from './localDates';
import { countOf, STATS_KINDS, sumKindSets, type StatsKind, type StatsKindInfo } from './statsKinds';

export type Period = 'today' | '7d' | '30d' | 'all';
export type ChartMode = 'workout' | 'water' | 'hourly';

/** One dated entry of the day map. */
export interface DayEntry {
  key: string;
  date: Date;
  stats: DailyStats;
}

/**
 * The history with today's statistics put in under today's date, ascending.
 * Keys that are not calendar dates (a hand-edited file) are left out, so they
 * can neither add cells nor break the day arithmetic.
 */
export function buildDayMap(history: Readonly<Record<string, DailyStats>>, today: DailyStats): DayEntry[] {
  const byKey = new Map<string, DailyStats>();
  for (const [key, stats] of Object.entries(history ?? {})) {
    if (stats && typeof stats === 'object') byKey.set(key, stats);
  }
  byKey.set(today.date, today);
  const entries: DayEntry[] = [];
  for (const [key, stats] of byKey) {
    const date = parseDateKey(key);
    if (date) entries.push({ key, date, stats });
  }
  // Four-digit "%Y-%m-%d" keys sort by date as text.
  entries.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
  return entries;
}

const completions = (stats: DailyStats | undefined | null) => countOf(stats, 'completed_total');

// ---- streaks ------------------------------------------------------------------

const STREAK_LOOKBACK_DAYS = 400;

/**
 * Days in a row with a completion, counted back from today. Today without a
 * completion yet neither counts nor breaks the streak.
 */
export function currentStreak(lookup: (key: string) => DailyStats | undefined, now: Date): number {
  let streak = 0;
  let day = addDays(now, 0);
  for (let i = 0; i < STREAK_LOOKBACK_DAYS; i += 1) {
    if (completions(lookup(localDateKey(day))) > 0) streak += 1;
    else if (i > 0) break;
    day = addDays(day, -1);
  }
  return streak;
}

export interface StreakFigures {
  current: number;
  /** The longest run of consecutive active days, at least the current streak. */
  best: number;
  /** Dates with at least one completion. */
  activeDays: number;
}

export function streakFigures(days: readonly DayEntry[], now: Date): StreakFigures {
  const byKey = new Map(days.map((d) => [d.key, d.stats]));
  const current = currentStreak((key) => byKey.get(key), now);
  let best = 0;
  let run = 0;
  let activeDays = 0;
  let previous: Date | null = null;
  for (const day of days) {
    if (completions(day.stats) > 0) {
      activeDays += 1;
      run = previous !== null && dayDifference(previous, day.date) === 1 ? run + 1 : 1;
      previous = day.date;
      best = Math.max(best, run);
    } else {
      run = 0;
      previous = null;
    }
  }
  return { current, best: Math.max(best, current), activeDays };
}

// ---- the period and the chart ----------------------------------------------------

/** A day of the period or the chart; `stats` is null for a day without statistics. */
export interface PeriodDay {
  key: string;
  /** "M/D", or the text for today where the screen says "today". */
  label: string;
  stats: DailyStats | null;
}

function lastDays(count: number, now: Date, byKey: ReadonlyMap<string, DailyStats>): PeriodDay[] {
  const out: PeriodDay[] = [];
  for (let back = count - 1; back >= 0; back -= 1) {
    const date = addDays(now, -back);
    const key = localDateKey(date);
    out.push({ key, label: monthDayLabel(date), stats: byKey.get(key) ?? null });
  }
  return out;
}

export function periodDays(
  period: Period,
  days: readonly DayEntry[],
  today: DailyStats,
  now: Date,
  todayLabel: string,
): PeriodDay[] {
  const byKey = new Map(days.map((d) => [d.key, d.stats]));
  switch (period) {
    case 'today':
      return [{ key: localDateKey(now), label: todayLabel, stats: today }];
    case '7d':
      return lastDays(7, now, byKey);
    case '30d':
      return lastDays(30, now, byKey);
    case 'all':
      if (days.length === 0) return [{ key: localDateKey(now), label: monthDayLabel(now), stats: today }];
      return days.map((d) => ({ key: d.key, label: monthDayLabel(d.date), stats: d.stats }));
  }
}

export function chartDays(
  period: Period,
  periodList: readonly PeriodDay[],
  days: readonly DayEntry[],
  now: Date,
  todayLabel: string,
): PeriodDay[] {
  const byKey = new Map(days.map((d) => [d.key, d.stats]));
  switch (period) {
    case '30d':
      return periodList.slice(-14);
    case 'all':
      return lastDays(14, now, byKey);
    case 'today': {
      const week = lastDays(7, now, byKey);
      const last = week[week.length - 1];
      if (last) last.label = todayLabel;
      return week;
    }
    case '7d':
      return [...periodList];
  }
}

// ---- sums ---------------------------------------------------------------------------

export interface PeriodTotals {
  days: number;
  trainedSeconds: number;
  workoutSets: number;
  completions: number;
  waterMl: number;
  /** Days whose water reached max(500, the daily goal). */
  waterGoalDays: number;
  customCompletions: number;
  /** What the screen calls check-ins: completions, or sets plus custom ones when more. */
  checkins: number;
  perKind: Record<StatsKind, number>;
  /** Activity per local hour, 0 to 23. */
  hourly: number[];
}

export function periodTotals(list: readonly PeriodDay[], dailyWaterGoalMl: number): PeriodTotals {
  const goal = Math.max(500, Number.isFinite(dailyWaterGoalMl) ? dailyWaterGoalMl : 0);
  const perKind = Object.fromEntries(STATS_KINDS.map((k) => [k.kind, 0])) as Record<StatsKind, number>;
  const hourly = new Array<number>(24).fill(0);
  const totals = {
    days: list.length,
    trainedSeconds: 0,
    workoutSets: 0,
    completions: 0,
    waterMl: 0,
    waterGoalDays: 0,
    customCompletions: 0,
  };
  for (const { stats } of list) {
    totals.trainedSeconds += countOf(stats, 'active_seconds_trained');
    totals.workoutSets += sumKindSets(stats);
    totals.completions += completions(stats);
    const water = countOf(stats, 'water_ml');
    totals.waterMl += water;
    if (water >= goal) totals.waterGoalDays += 1;
    totals.customCompletions += countOf(stats, 'custom_count');
    for (const k of STATS_KINDS) perKind[k.kind] += countOf(stats, k.counter);
    const counts = Array.isArray(stats?.hourly_counts) ? stats.hourly_counts : [];
    for (let h = 0; h < 24; h += 1) {
      const c = counts[h];
      if (typeof c === 'number' && Number.isFinite(c)) hourly[h] = (hourly[h] ?? 0) + c;
    }
  }
  return {
    ...totals,
    checkins: Math.max(totals.completions, totals.workoutSets + totals.customCompletions),
    perKind,
    hourly,
  };
}

/** Average trained seconds per day of the period, rounded. */
export function dailyAverageSecs(totals: Pick<PeriodTotals, 'trainedSeconds' | 'days'>): number {
  return Math.round(totals.trainedSeconds / Math.max(1, totals.days));
}

/** Water as the cards write it: litres with one decimal from 1000 ml on, else millilitres. */
export function formatWaterTotal(ml: number): string {
  if (ml >= 1000) return `${(Math.round(ml / 100) / 10).toFixed(1)} L`;
  return `${ml} ml`;
}

// ---- breakdown ---------------------------------------------------------------------

export interface BreakdownRow {
  info: StatsKindInfo;
  count: number;
  /** Percent of the period's workout sets, rounded. */
  share: number;
  /** Bar width in percent of the largest count; 0 for none, else at least 6. */
  barWidth: number;
}

export function breakdownRows(totals: Pick<PeriodTotals, 'perKind' | 'workoutSets'>): BreakdownRow[] {
  const largest = Math.max(1, ...STATS_KINDS.map((k) => totals.perKind[k.kind]));
  const rows = STATS_KINDS.map((info) => {
    const count = totals.perKind[info.kind];
    return {
      info,
      count,
      share: totals.workoutSets > 0 ? Math.round((count / totals.workoutSets) * 100) : 0,
      barWidth: count > 0 ? Math.max(6, Math.round((count / largest) * 100)) : 0,
    };
  });
  // Array.prototype.sort is stable: equal counts keep the table order.
  return rows.sort((a, b) => b.count - a.count);
}

// ---- radar ----------------------------------------------------------------------------

export type RadarAxisId = BodyZoneId;

/** The radar's axes, one per body zone, in the drawing's order (clockwise from the top). */
const RADAR_ORDER: readonly BodyZoneId[] = [
  'eyes',
  'neck_back',
  'wrist_hand',
  'lumbar_hip',
  'legs_energy',
  'core_breath',
];

export interface RadarAxisInfo {
  id: RadarAxisId;
  kinds: readonly StatsKind[];
  /** Sessions per day that make a full score. */
  weight: number;
  /** The task the "start" button runs and the kind the axis name opens. */
  taskId: string;
  kind: StatsKind;
}

export const RADAR_AXES: readonly RadarAxisInfo[] = Object.freeze(
  RADAR_ORDER.map((id) => {
    const zone = BODY_ZONES.find((z) => z.id === id);
    if (!zone) throw new Error(`no body zone ${id}`);
    return {
      id,
      kinds: EXERCISE_KINDS.filter((k) => k.zone === id).map((k) => k.kind),
      weight: zone.radarTargetPerDay,
      taskId: zone.primaryTaskId,
      kind: zone.representativeKind,
    };
  }),
);

export interface RadarScore {
  axis: RadarAxisInfo;
  raw: number;
  /** 0 to 100. */
  score: number;
}

/** How many days' worth of sessions a period is expected to hold. */
export function radarFactor(period: Period, activeDays: number): number {
  switch (period) {
    case 'today':
      return 1;
    case '7d':
      return 5;
    case '30d':
      return 20;
    case 'all':
      return Math.max(1, activeDays);
  }
}

export function radarScores(perKind: Readonly<Record<StatsKind, number>>, factor: number): RadarScore[] {
  return RADAR_AXES.map((axis) => {
    const raw = axis.kinds.reduce((sum, k) => sum + perKind[k], 0);
    const score = Math.min(100, Math.round((raw / Math.max(1, axis.weight * factor)) * 100));
    return { axis, raw, score };
  });
}

/** The axis with the lowest score; the first in axis order on a tie. */
export function weakestAxis(scores: readonly RadarScore[]): RadarScore {
  let weakest = scores[0];
  for (const s of scores) if (weakest === undefined || s.score < weakest.score) weakest = s;
  if (!weakest) throw new Error('the radar has no axes');
  return weakest;
}

/** The radar drawing's frame: a 230 x 196 view box. */
export const RADAR_VIEW = { width: 230, height: 196, cx: 115, cy: 98, radius: 64 } as const;
export const RADAR_RINGS = [0.33, 0.66, 1] as const;

const axisAngle = (i: number) => ((-90 + i * 60) * Math.PI) / 180;

/** A point at `fraction` of the radius on axis `i`. */
export function radarPoint(i: number, fraction: number): { x: number; y: number } {
  const a = axisAngle(i);
  return {
    x: RADAR_VIEW.cx + Math.cos(a) * RADAR_VIEW.radius * fraction,
    y: RADAR_VIEW.cy + Math.sin(a) * RADAR_VIEW.radius * fraction,
  };
}

/** How far out an axis's point sits: 0.08 for no score, else at least 0.18. */
export function radarFraction(score: number): number {
  return score > 0 ? Math.max(0.18, score / 100) : 0.08;
}

/** Where an axis's label goes (its centre, three units below the point on the label ellipse). */
export function radarLabelPoint(i: number): { x: number; y: number } {
  const a = axisAngle(i);
  return { x: RADAR_VIEW.cx + Math.cos(a) * 86, y: RADAR_VIEW.cy + Math.sin(a) * 81 + 3 };
}

// ---- chart scales ---------------------------------------------------------------------

export function setsScale(values: readonly number[]): number {
  return Math.max(5, ...values);
}

export function waterScale(values: readonly number[], goalMl: number): number {
  return Math.max(goalMl, ...values, 1000);
}

/** A bar's height in percent of the chart: at least 6 so an empty day still shows. */
export function barHeight(value: number, scale: number): number {
  return Math.max(6, Math.round((value / scale) * 100));
}

/** The water goal line's height in percent of the chart. */
export function goalLineHeight(goalMl: number, scale: number): number {
  return Math.min(92, Math.round((goalMl / scale) * 82) + 14);
}

export const HOURLY_FIRST = 8;
export const HOURLY_LAST = 23;

export interface HourBar {
  hour: number;
  count: number;
  height: number;
}

/** The active-hours chart: one bar per hour from 08 to 23. */
export function hourlyBars(hourly: readonly number[]): HourBar[] {
  const hours: number[] = [];
  for (let h = HOURLY_FIRST; h <= HOURLY_LAST; h += 1) hours.push(h);
  const counts = hours.map((h) => hourly[h] ?? 0);
  const scale = Math.max(3, ...counts);
  return hours.map((hour, i) => {
    const count = counts[i] ?? 0;
    return { hour, count, height: Math.max(6, Math.round((count / scale) * 100)) };
  });
}

// ---- heat map ---------------------------------------------------------------------------

export const HEATMAP_DAYS = 112;

/** A heat-map cell's strength from the day's completions. */
export function heatLevel(completed: number): number {
  if (completed <= 0) return 0;
  if (completed <= 2) return 0.25;
  if (completed <= 5) return 0.5;
  if (completed <= 9) return 0.75;
  return 1;
}

export interface HeatCell {
  key: string;
  completed: number;
  sets: number;
  waterMl: number;
  level: number;
}

export interface HeatMap {
  /** Empty slots before the first day, so that every row is one weekday (Monday first). */
  leadingBlanks: number;
  cells: HeatCell[];
}

/** The 112 days ending today, oldest first, placed so rows are weekdays Monday to Sunday. */
export function heatMap(days: readonly DayEntry[], now: Date): HeatMap {
  const byKey = new Map(days.map((d) => [d.key, d.stats]));
  const first = addDays(now, -(HEATMAP_DAYS - 1));
  const cells: HeatCell[] = [];
  for (let i = 0; i < HEATMAP_DAYS; i += 1) {
    const key = localDateKey(addDays(first, i));
    const stats = byKey.get(key);
    const completed = completions(stats);
    cells.push({
      key,
      completed,
      sets: sumKindSets(stats),
      waterMl: countOf(stats, 'water_ml'),
      level: heatLevel(completed),
    });
  }
  // getDay: 0 = Sunday; Monday-first rows put Sunday last.
  const leadingBlanks = (first.getDay() + 6) % 7;
  return { leadingBlanks, cells };
}
