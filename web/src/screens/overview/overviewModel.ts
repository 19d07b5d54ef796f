// What the overview derives from the dashboard's data: the next reminder,
// the water figures, the body-zone counts and the queue rows' goal badges.

import { statusOf, type SteadyStatus } from '../../dashboard/schedulerFeed';
import { BODY_ZONES, formatCountdown, zoneSetCount, type BodyZone } from '../../exercise';
import type { Dictionary } from '../../i18n';
import type { DailyGoalSpec, DailyStats, ReminderTask, SchedulerSnapshot } from '../../ipc/records';

export const HYDRATION_TASK_ID = 'builtin-hydration';

/**
 * The enabled task due soonest; on a tie the earlier one in the list. Tasks
 * without a remaining time (paused, or stopped for the day) are not next.
 */
export function nextTask(tasks: readonly ReminderTask[], scheduler: SchedulerSnapshot): ReminderTask | null {
  let best: ReminderTask | null = null;
  let bestSeconds = Number.POSITIVE_INFINITY;
  for (const task of tasks) {
    if (!task.enabled) continue;
    const seconds = statusOf(scheduler, task.id)?.seconds_remaining;
    if (typeof seconds !== 'number' || !Number.isFinite(seconds)) continue;
    if (seconds < bestSeconds) {
      best = task;
      bestSeconds = seconds;
    }
  }
  return best;
}

/** Whether a do-not-disturb pause is running. */
export function isPaused(dndRemainingSecs: number | null | undefined): boolean {
  return typeof dndRemainingSecs === 'number' && dndRemainingSecs > 0;
}

/** The scheduler's state as the status line shows it. */
export type SchedulerState = 'paused' | 'fullscreen' | 'active';

export function schedulerState(scheduler: SchedulerSnapshot): SchedulerState {
  if (isPaused(scheduler.dnd_remaining_secs)) return 'paused';
  return scheduler.fullscreen_busy ? 'fullscreen' : 'active';
}

/** The status line: the pause countdown, full-screen quiet, or the idle seconds. */
export function statusLine(scheduler: SchedulerSnapshot, texts: Dictionary): string {
  switch (schedulerState(scheduler)) {
    case 'paused':
      return `${texts.today.statusPaused} · ${formatCountdown(scheduler.dnd_remaining_secs)}`;
    case 'fullscreen':
      return texts.today.statusFullscreenDnd;
    default:
      return `${texts.today.statusActive} · ${texts.today.idleLabel} ${scheduler.system_idle_secs}s`;
  }
}

/** A queue row's next time, "--" when it has none. */
export function nextFireLabel(scheduler: SchedulerSnapshot, taskId: string): string {
  return statusOf(scheduler, taskId)?.next_fire_label ?? '--';
}

// ---- water ------------------------------------------------------------------

export interface QuotaWater {
  kind: 'quota';
  /** The unit as shown: "ml" when it counts as millilitres. */
  unit: string;
  countsMl: boolean;
  current: number;
  target: number;
  percent: number;
  quickAmounts: number[];
}

export interface PacedWater {
  kind: 'paced';
  current: number;
  targetCount: number | null;
}

export type WaterFigures = QuotaWater | PacedWater;

const finite = (v: unknown, fallback = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

export function countsAsMillilitres(unit: string): boolean {
  const lower = unit.toLowerCase();
  return lower === 'ml' || lower === '毫升';
}

/**
 * The water card's figures from the hydration task's goal and status. Without
 * a goal (or without the task) the card counts today's millilitres against
 * the daily water goal of the settings.
 */
export function waterFigures(
  goal: DailyGoalSpec | null | undefined,
  status: { progress_current?: number | undefined } | undefined,
  todayStats: Pick<DailyStats, 'water_ml'>,
  dailyWaterGoalMl: number,
): WaterFigures {
  const waterMl = finite(todayStats.water_ml);
  if (goal?.mode === 'paced') {
    const targetCount = typeof goal.target_count === 'number' && goal.target_count > 0 ? goal.target_count : null;
    return { kind: 'paced', current: finite(status?.progress_current), targetCount };
  }
  const quota = goal?.mode === 'quota' ? goal : null;
  const given = quota ? quota.unit.trim() : '';
  const countsMl = given === '' || countsAsMillilitres(given);
  const target = quota ? finite(quota.target) : finite(dailyWaterGoalMl);
  let current: number;
  if (!quota) current = waterMl;
  else if (typeof status?.progress_current === 'number') current = status.progress_current;
  else current = countsMl ? waterMl : 0;
  const steps = quota?.quick_steps?.filter((n) => typeof n === 'number' && Number.isFinite(n)).slice(0, 3) ?? [];
  return {
    kind: 'quota',
    unit: countsMl ? 'ml' : given,
    countsMl,
    current,
    target,
    percent: Math.min(100, Math.round((current / Math.max(1, target)) * 100)),
    quickAmounts: steps.length > 0 ? steps : [150, 250],
  };
}

/** A paced goal with at most this many check-ins shows one segment per check-in. */
export const MAX_SEGMENTS = 16;

// ---- body zones ------------------------------------------------------------------

export interface ZoneCount {
  zone: BodyZone;
  count: number;
}

export interface ZoneCoverage {
  zones: ZoneCount[];
  /** Zones with at least one session today. */
  cared: number;
  total: number;
}

export function zoneCoverage(todayStats: Partial<DailyStats>): ZoneCoverage {
  const zones = BODY_ZONES.map((zone) => ({ zone, count: zoneSetCount(zone.id, todayStats) ?? 0 }));
  return {
    zones,
    cared: zones.filter((z) => z.count > 0).length,
    total: zones.reduce((sum, z) => sum + z.count, 0),
  };
}

// ---- the queue -----------------------------------------------------------------------

export interface GoalBadge {
  text: string;
  met: boolean;
}

/** A queue row's goal progress, when the task's status carries progress today. */
export function goalBadge(
  status: Pick<SteadyStatus, 'progress_current' | 'progress_target' | 'progress_unit' | 'daily_state'>,
  texts: Dictionary,
): GoalBadge | null {
  const { progress_current: current, progress_target: target } = status;
  if (typeof current !== 'number') return null;
  const met = status.daily_state === 'goal_met_paused' || status.daily_state === 'goal_met_continuing';
  if (typeof target === 'number') {
    const unit = (status.progress_unit ?? '').trim();
    return { text: `${current} / ${target}${unit ? ` ${unit}` : ''}`, met };
  }
  return { text: texts.reminders.goalPacedUnlimitedBadge(current), met };
}

/** The label of a queue row's quick-log button, for a task of another kind than water with a goal. */
export function quickLogLabel(task: Pick<ReminderTask, 'kind' | 'daily_goal'>): string | null {
  const goal = task.daily_goal;
  if (task.kind === 'hydration' || !goal) return null;
  if (goal.mode === 'quota') {
    const unit = goal.unit.trim();
    return `+${goal.default_step}${unit ? ` ${unit}` : ''}`;
  }
  return '+1';
}
