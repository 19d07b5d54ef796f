// Berlin has daylight-saving changes on 2024-03-31 (23 h) and 2024-10-27
// (25 h); every day sum below must come out in whole calendar days there.
process.env.TZ = 'Europe/Berlin';

import { describe, expect, it } from 'vitest';
import { makeStats } from '../../test/testFixtures';
import type { DailyStats } from '../../ipc/records';
import { addDays, localDateKey, parseDateKey } from './localDates';
import {
  barHeight,
  breakdownRows,
  buildDayMap,
  chartDays,
  formatWaterTotal,
  goalLineHeight,
  heatLevel,
  heatMap,
  hourlyBars,
  periodDays,
  periodTotals,
  radarFactor,
  radarFraction,
  radarScores,
  setsScale,
  streakFigures,
  waterScale,
  weakestAxis,
  type Period,
} from './statsMath';

/** Local noon of a date key: the moment "now" in these tests. */
const noon = (key: string) => {
  const d = parseDateKey(key);
  if (!d) throw new Error(`bad key ${key}`);
  d.setHours(12);
  return d;
};

const done = (date: string, completed: number, extra: Partial<DailyStats> = {}) =>
  makeStats(date, { completed_total: completed, ...extra });

/** A history of the given dates with completions, and today's statistics. */
function history(active: Record<string, number>, today: string) {
  const h: Record<string, DailyStats> = {};
  for (const [key, n] of Object.entries(active)) h[key] = done(key, n);
  const todayStats = h[today] ?? makeStats(today);
  return { days: buildDayMap(h, todayStats), todayStats };
}

describe('the time zone of these tests', () => {
  it('is Berlin, with its spring-forward day one hour short', () => {
    const from = parseDateKey('2024-03-31')!;
    const to = parseDateKey('2024-04-01')!;
    expect(to.getTime() - from.getTime()).toBe(23 * 3600 * 1000);
  });
});

describe('date keys', () => {
  it.each([
    ['2024-02-29', true],
    ['2023-02-29', false],
    ['2024-13-01', false],
    ['2024-3-1', false],
    ['2024-03-01T00:00', false],
    ['notes', false],
    ['', false],
    ['0099-01-01', true],
  ])('%j is a date: %s', (key, valid) => {
    const date = parseDateKey(key);
    expect(date !== null).toBe(valid);
    if (date) expect(localDateKey(date)).toBe(key);
  });

  it.each([
    ['2024-03-30', 1, '2024-03-31'],
    ['2024-03-31', 1, '2024-04-01'],
    ['2024-04-01', -2, '2024-03-30'],
    ['2024-10-26', 2, '2024-10-28'],
    ['2024-12-31', 1, '2025-01-01'],
  ])('%s plus %i days is %s across daylight-saving changes', (from, n, to) => {
    expect(localDateKey(addDays(parseDateKey(from)!, n))).toBe(to);
  });
});

describe('streaks', () => {
  it.each([
    {
      name: 'today and the three days before',
      active: { '2024-04-02': 1, '2024-04-01': 2, '2024-03-31': 1, '2024-03-30': 4 },
      current: 4,
      best: 4,
      activeDays: 4,
    },
    {
      name: 'nothing yet today, the three days before (across the spring change)',
      active: { '2024-04-01': 2, '2024-03-31': 1, '2024-03-30': 4 },
      current: 3,
      best: 3,
      activeDays: 3,
    },
    {
      name: 'a gap two days ago ends the streak at yesterday',
      active: { '2024-04-01': 1, '2024-03-29': 1, '2024-03-28': 1, '2024-03-27': 1 },
      current: 1,
      best: 3,
      activeDays: 4,
    },
    {
      name: 'no activity yesterday ends it even with activity today',
      active: { '2024-04-02': 1, '2024-03-31': 1 },
      current: 1,
      best: 1,
      activeDays: 2,
    },
    {
      name: 'a stored day with no completions ends a run',
      active: { '2024-03-20': 1, '2024-03-21': 0, '2024-03-22': 1, '2024-03-23': 1 },
      current: 0,
      best: 2,
      activeDays: 3,
    },
    { name: 'no history at all', active: {}, current: 0, best: 0, activeDays: 0 },
  ])('$name', ({ active, current, best, activeDays }) => {
    const { days } = history(active, '2024-04-02');
    expect(streakFigures(days, noon('2024-04-02'))).toEqual({ current, best, activeDays });
  });

  it('counts the autumn change (a 25-hour day) as consecutive days', () => {
    const { days } = history({ '2024-10-26': 1, '2024-10-27': 1, '2024-10-28': 1 }, '2024-10-28');
    expect(streakFigures(days, noon('2024-10-28'))).toEqual({ current: 3, best: 3, activeDays: 3 });
  });

  it('leaves out keys that are not dates', () => {
    const h: Record<string, DailyStats> = {
      '2024-04-01': done('2024-04-01', 1),
      '2024-03-31': done('2024-03-31', 1),
      notes: done('notes', 9),
      '2024-03-31x': done('2024-03-31x', 9),
      '2024-02-30': done('2024-02-30', 9),
    };
    const days = buildDayMap(h, makeStats('2024-04-02'));
    expect(days.map((d) => d.key)).toEqual(['2024-03-31', '2024-04-01', '2024-04-02']);
    expect(streakFigures(days, noon('2024-04-02'))).toEqual({ current: 2, best: 2, activeDays: 2 });
  });

  it("puts today's statistics in place of a stored entry for today", () => {
    const h = { '2024-04-02': done('2024-04-02', 0) };
    const days = buildDayMap(h, done('2024-04-02', 3));
    expect(days).toHaveLength(1);
    expect(days[0]!.stats.completed_total).toBe(3);
  });

  it('stops counting back after 400 days', () => {
    const active: Record<string, number> = {};
    let day = parseDateKey('2024-04-02')!;
    for (let i = 0; i < 450; i += 1) {
      active[localDateKey(day)] = 1;
      day = addDays(day, -1);
    }
    const { days } = history(active, '2024-04-02');
    const figures = streakFigures(days, noon('2024-04-02'));
    expect(figures.current).toBe(400);
    expect(figures.best).toBe(450);
  });
});

describe('the period and the chart days', () => {
  const now = noon('2024-04-02');
  const { days, todayStats } = history({ '2024-03-01': 1, '2024-03-30': 2, '2024-04-02': 1 }, '2024-04-02');

  it.each([
    ['today', ['Today']],
    ['7d', ['3/27', '3/28', '3/29', '3/30', '3/31', '4/1', '4/2']],
    ['all', ['3/1', '3/30', '4/2']],
  ] as [Period, string[]][])('%s labels its days %j', (period, labels) => {
    expect(periodDays(period, days, todayStats, now, 'Today').map((d) => d.label)).toEqual(labels);
  });

  it('30 days end today, oldest first; the chart shows the last 14', () => {
    const list = periodDays('30d', days, todayStats, now, 'Today');
    expect(list).toHaveLength(30);
    expect(list[0]!.key).toBe('2024-03-04');
    expect(list[29]!.key).toBe('2024-04-02');
    const chart = chartDays('30d', list, days, now, 'Today');
    expect(chart.map((d) => d.key)).toEqual(list.slice(-14).map((d) => d.key));
  });

  it('the "today" chart is the last seven days, the last one called today', () => {
    const list = periodDays('today', days, todayStats, now, 'Today');
    const chart = chartDays('today', list, days, now, 'Today');
    expect(chart.map((d) => d.label)).toEqual(['3/27', '3/28', '3/29', '3/30', '3/31', '4/1', 'Today']);
    expect(chart[3]!.stats?.completed_total).toBe(2);
    expect(chart[0]!.stats).toBeNull();
  });

  it('the "all" chart is the 14 days ending today, whatever the history holds', () => {
    const list = periodDays('all', days, todayStats, now, 'Today');
    const chart = chartDays('all', list, days, now, 'Today');
    expect(chart).toHaveLength(14);
    expect(chart[0]!.key).toBe('2024-03-20');
    expect(chart[13]!.key).toBe('2024-04-02');
  });
});

describe('period sums', () => {
  it('water-goal days need at least 500 ml even with a smaller goal; check-ins take the larger count', () => {
    const list = [
      {
        key: 'a',
        label: 'a',
        stats: makeStats('a', { water_ml: 500, completed_total: 1, cervical_count: 2, custom_count: 1 }),
      },
      { key: 'b', label: 'b', stats: makeStats('b', { water_ml: 499, completed_total: 7 }) },
      { key: 'c', label: 'c', stats: null },
    ];
    const totals = periodTotals(list, 300);
    expect(totals).toMatchObject({
      days: 3,
      waterMl: 999,
      waterGoalDays: 1,
      workoutSets: 2,
      completions: 8,
      checkins: 8,
    });
    expect(periodTotals(list.slice(0, 1), 300).checkins).toBe(3);
    expect(periodTotals(list, 2000).waterGoalDays).toBe(0);
  });

  it('adds the hourly counts slot by slot and ignores anything that is not a number', () => {
    const hours = (pairs: Record<number, unknown>) => {
      const a: unknown[] = new Array(24).fill(0);
      for (const [h, c] of Object.entries(pairs)) a[Number(h)] = c;
      return a as number[];
    };
    const list = [
      { key: 'a', label: 'a', stats: makeStats('a', { hourly_counts: hours({ 9: 2, 23: 1 }) }) },
      { key: 'b', label: 'b', stats: makeStats('b', { hourly_counts: hours({ 9: 'x', 10: 3 }).slice(0, 11) }) },
    ];
    const { hourly } = periodTotals(list, 2000);
    expect(hourly).toHaveLength(24);
    expect([hourly[9], hourly[10], hourly[23]]).toEqual([2, 3, 1]);
  });

  it.each([
    [1250, '1.3 L'],
    [999, '999 ml'],
    [1000, '1.0 L'],
    [1150, '1.2 L'],
    [0, '0 ml'],
    [12_960, '13.0 L'],
  ])('%i ml of water reads %s', (ml, text) => {
    expect(formatWaterTotal(ml)).toBe(text);
  });
});

describe('the breakdown', () => {
  it('sorts by count with ties in table order, shares of all sets, bars of at least 6 %', () => {
    const totals = periodTotals(
      [
        {
          key: 'a',
          label: 'a',
          stats: makeStats('a', { wrist_count: 40, eye_rest_count: 1, kegel_count: 1, cervical_count: 0 }),
        },
      ],
      2000,
    );
    const rows = breakdownRows(totals);
    expect(rows.slice(0, 3).map((r) => [r.info.kind, r.count, r.share, r.barWidth])).toEqual([
      ['wrist', 40, 95, 100],
      ['kegel', 1, 2, 6],
      ['eye_rest', 1, 2, 6],
    ]);
    expect(rows[3]).toMatchObject({ count: 0, share: 0, barWidth: 0 });
    expect(rows[3]!.info.kind).toBe('cervical');
  });
});

describe('the radar', () => {
  const perKindOf = (stats: Partial<DailyStats>) =>
    periodTotals([{ key: 'a', label: 'a', stats: makeStats('a', stats) }], 2000).perKind;

  it('with nothing done every point sits at 8 % and the weakest axis is the eyes', () => {
    const scores = radarScores(perKindOf({}), 1);
    expect(scores.map((s) => s.score)).toEqual([0, 0, 0, 0, 0, 0]);
    expect(scores.map((s) => radarFraction(s.score))).toEqual([0.08, 0.08, 0.08, 0.08, 0.08, 0.08]);
    expect(weakestAxis(scores).axis.id).toBe('eyes');
  });

  it.each([
    {
      period: 'today' as Period,
      active: 0,
      stats: {
        eye_rest_count: 2,
        micro_check_count: 1,
        cervical_count: 1,
        upper_back_count: 1,
        thoracic_rotation_count: 1,
        wrist_count: 5,
        standing_count: 1,
        calf_raise_count: 1,
        kegel_count: 1,
      },
      scores: [75, 100, 100, 100, 50, 100],
      weakest: 'legs_energy',
    },
    {
      period: '7d' as Period,
      active: 0,
      stats: {
        eye_rest_count: 20,
        cervical_count: 10,
        wrist_count: 3,
        standing_count: 2,
        hip_flexor_count: 3,
        ankle_pump_count: 10,
        breathing_count: 5,
      },
      scores: [100, 100, 60, 100, 100, 100],
      weakest: 'wrist_hand',
    },
    {
      period: 'all' as Period,
      active: 4,
      stats: {
        eye_rest_count: 1,
        cervical_count: 1,
        wrist_count: 1,
        standing_count: 1,
        chair_squat_count: 1,
        breathing_count: 1,
      },
      scores: [6, 13, 25, 25, 13, 25],
      weakest: 'eyes',
    },
  ])('$period: scores $scores, weakest $weakest', ({ period, active, stats, scores, weakest }) => {
    const result = radarScores(perKindOf(stats), radarFactor(period, active));
    expect(result.map((s) => s.score)).toEqual(scores);
    expect(weakestAxis(result).axis.id).toBe(weakest);
  });

  it('scores low but above zero still reach 18 % of the radius', () => {
    expect(radarFraction(6)).toBe(0.18);
    expect(radarFraction(60)).toBe(0.6);
  });

  it('the "all" period expects at least one day', () => {
    expect([radarFactor('all', 0), radarFactor('30d', 0)]).toEqual([1, 20]);
  });
});

describe('the heat map', () => {
  it.each([
    [-1, 0],
    [0, 0],
    [1, 0.25],
    [2, 0.25],
    [3, 0.5],
    [5, 0.5],
    [6, 0.75],
    [9, 0.75],
    [10, 1],
  ])('%i completions give level %d', (completed, level) => {
    expect(heatLevel(completed)).toBe(level);
  });

  it.each([
    ['2024-04-07', 0, '2023-12-18'],
    ['2024-04-08', 1, '2023-12-19'],
    ['2024-04-02', 2, '2023-12-13'],
  ])('ending %s: %i blanks first, so the first day %s sits on its weekday row', (today, blanks, first) => {
    const { days } = history({ [today]: 10, [first]: 3, 'not-a-date': 50 }, today);
    const map = heatMap(days, noon(today));
    expect(map.cells).toHaveLength(112);
    expect(map.leadingBlanks).toBe(blanks);
    expect(map.cells[0]).toMatchObject({ key: first, completed: 3, level: 0.5 });
    expect(map.cells[111]).toMatchObject({ key: today, completed: 10, level: 1 });
  });

  it('crosses both daylight-saving changes without a missing or doubled day', () => {
    const { days } = history({}, '2024-11-30');
    const keys = heatMap(days, noon('2024-11-30')).cells.map((c) => c.key);
    expect(new Set(keys).size).toBe(112);
    expect(keys).toContain('2024-10-27');
    expect(keys[0]).toBe('2024-08-11');
  });
});

describe('chart scales', () => {
  it.each([
    ['sets with nothing done', setsScale([0, 0, 0]), 5],
    ['sets', setsScale([3, 9, 1]), 9],
    ['water below the goal', waterScale([400], 2000), 2000],
    ['water with a small goal', waterScale([500], 800), 1000],
    ['water above the goal', waterScale([2600, 100], 2000), 2600],
  ])('%s: scale %i', (_name, scale, expected) => {
    expect(scale).toBe(expected);
  });

  it.each([
    [0, 5, 6],
    [5, 5, 100],
    [1, 100, 6],
    [50, 200, 25],
    [7, 9, 78],
  ])('a bar of %i on a scale of %i is %i %% high', (value, scale, height) => {
    expect(barHeight(value, scale)).toBe(height);
  });

  it.each([
    [2000, 2000, 92],
    [1000, 2000, 55],
    [2000, 4000, 55],
    [500, 1000, 55],
  ])('the goal line of %i ml on a scale of %i sits at %i %%', (goal, scale, height) => {
    expect(goalLineHeight(goal, scale)).toBe(height);
  });

  it('active hours: 08 to 23 only, on a scale of at least 3', () => {
    const hourly = new Array(24).fill(0);
    hourly[7] = 50;
    hourly[8] = 2;
    hourly[23] = 1;
    const bars = hourlyBars(hourly);
    expect(bars.map((b) => b.hour)).toEqual([8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23]);
    expect([bars[0]!.height, bars[1]!.height, bars[15]!.height]).toEqual([67, 6, 33]);
    hourly[12] = 10;
    expect(
      hourlyBars(hourly)
        .map((b) => b.height)
        .slice(0, 5),
    ).toEqual([20, 6, 6, 6, 100]);
  });
});
