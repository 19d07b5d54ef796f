// The analytics tab: streaks, period totals, the trend chart, the body
// balance radar, the per-module breakdown, today's log and the 16-week heat
// map, all computed here from the history the dashboard holds. Sessions can
// be logged by hand and the whole history exported as CSV.

import { memo, useEffect, useMemo, useRef, useState } from 'react';
import { Check, Download, Plus } from '../../design';
import { formatDuration } from '../../format';
import { dictionaryFor, TextsProvider, type Dictionary } from '../../i18n';
import { IpcClient } from '../../ipc/IpcClient';
import type { AnalyticsTabProps } from '../tabProps';
import { BreakdownCard } from './BreakdownCard';
import { downloadErrorText, offerDownload } from '../download';
import { HeatMapCard } from './HeatMapCard';
import { ManualLogModal } from './ManualLogModal';
import { RadarCard } from './RadarCard';
import { Segmented } from '../Segmented';
import { CSV_MIME, statsCsvFileName, statsCsvText } from './statsCsv';
import {
  breakdownRows,
  buildDayMap,
  chartDays,
  dailyAverageSecs,
  formatWaterTotal,
  heatMap,
  periodDays,
  periodTotals,
  radarFactor,
  radarScores,
  streakFigures,
  type ChartMode,
  type Period,
} from './statsMath';
import { TodayLogCard } from './TodayLogCard';
import { TrendCard } from './TrendCard';

/** How long the "exported" notice stays. */
export const NOTICE_MS = 2400;

type Notice = { kind: 'done'; text: string } | { kind: 'error'; text: string };

const triggerNow = (taskId: string) => {
  // The native side shows the popup and announces the change itself.
  IpcClient.triggerTaskNow(taskId).catch(() => {});
};

function StatCard({
  title,
  value,
  unit,
  foot,
  testId,
}: {
  title: string;
  value: string;
  unit?: string;
  foot: string;
  testId: string;
}) {
  return (
    <div className="mv-card flex min-w-0 flex-col gap-1 px-4 py-3.5" data-testid={testId}>
      <div className="truncate text-[12px] text-(--mv-ink-secondary)">{title}</div>
      <div className="flex items-baseline gap-1">
        <div className="text-[22px] font-semibold tracking-tight tabular-nums" data-testid={`${testId}-value`}>
          {value}
        </div>
        {unit && <div className="text-[12px] text-(--mv-ink-muted)">{unit}</div>}
      </div>
      <div className="truncate text-[11.5px] text-(--mv-ink-muted) tabular-nums" data-testid={`${testId}-foot`}>
        {foot}
      </div>
    </div>
  );
}

function periodOptions(texts: Dictionary) {
  return [
    { value: 'today' as const, label: texts.stats.rangeToday },
    { value: '7d' as const, label: texts.stats.range7d },
    { value: '30d' as const, label: texts.stats.range30d },
    { value: 'all' as const, label: texts.stats.rangeAll },
  ];
}

export const AnalyticsTab = memo(function AnalyticsTab({
  locale,
  todayStats,
  statsHistory,
  dailyWaterGoalMl,
  onRefresh,
  onOpenKind,
}: AnalyticsTabProps) {
  const texts = dictionaryFor(locale);
  const [period, setPeriod] = useState<Period>('7d');
  const [chart, setChart] = useState<ChartMode>('workout');
  const [hovered, setHovered] = useState<number | null>(null);
  const [formOpen, setFormOpen] = useState(false);
  const [notice, setNotice] = useState<Notice | null>(null);
  const noticeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      clearTimeout(noticeTimer.current);
    };
  }, []);

  const days = useMemo(() => buildDayMap(statsHistory, todayStats), [statsHistory, todayStats]);

  const figures = useMemo(() => {
    // "Today" is the local date now; the figures follow the data, so they are
    // recomputed whenever the dashboard loads again.
    const now = new Date();
    const todayLabel = texts.stats.rangeToday;
    const streaks = streakFigures(days, now);
    const list = periodDays(period, days, todayStats, now, todayLabel);
    const totals = periodTotals(list, dailyWaterGoalMl);
    return {
      now,
      streaks,
      totals,
      chart: chartDays(period, list, days, now, todayLabel),
      breakdown: breakdownRows(totals),
      radar: radarScores(totals.perKind, radarFactor(period, streaks.activeDays)),
      heat: heatMap(days, now),
    };
  }, [days, period, todayStats, dailyWaterGoalMl, texts]);

  const showNotice = (next: Notice) => {
    clearTimeout(noticeTimer.current);
    setNotice(next);
    if (next.kind === 'done') noticeTimer.current = setTimeout(() => setNotice(null), NOTICE_MS);
  };

  const exportCsv = async () => {
    const fileName = statsCsvFileName(todayStats.date);
    const blob = new Blob([statsCsvText(days, locale)], { type: CSV_MIME });
    try {
      await offerDownload(blob, fileName);
      if (mounted.current) showNotice({ kind: 'done', text: texts.stats.csvExported });
    } catch (err) {
      if (mounted.current) showNotice({ kind: 'error', text: downloadErrorText(err, fileName, locale) });
    }
  };

  const { streaks, totals } = figures;
  return (
    <TextsProvider locale={locale}>
      <section className="flex flex-col gap-6" data-testid="analytics-tab">
        <header className="flex flex-wrap items-center justify-between gap-3">
          <h1 className="text-[22px] font-semibold tracking-tight">{texts.nav.stats}</h1>
          <div className="flex flex-wrap items-center justify-end gap-2">
            {notice?.kind === 'done' && (
              <div
                role="status"
                data-testid="analytics-notice"
                data-kind={notice.kind}
                className="flex items-center gap-1 text-[12.5px] font-medium text-(--mv-accent)"
              >
                <Check size={14} aria-hidden="true" />
                <div>{notice.text}</div>
              </div>
            )}
            <Segmented
              label={texts.nav.stats}
              testId="period"
              value={period}
              onChange={(p) => {
                setPeriod(p);
                setHovered(null);
              }}
              options={periodOptions(texts)}
            />
            <button
              type="button"
              className="mv-btn-primary h-8 px-3 text-[12.5px]"
              data-testid="log-session"
              onClick={() => setFormOpen(true)}
            >
              <Plus size={14} aria-hidden="true" />
              {texts.stats.logSession}
            </button>
            <button
              type="button"
              className="mv-btn-secondary h-8 px-3 text-[12.5px]"
              data-testid="export-csv"
              onClick={() => void exportCsv()}
            >
              <Download size={14} aria-hidden="true" />
              {texts.stats.exportCsv}
            </button>
          </div>
        </header>
        {/* A failure says what it is in full, under the header it leaves as it was. */}
        {notice?.kind === 'error' && (
          <div
            role="alert"
            data-testid="analytics-notice"
            data-kind={notice.kind}
            className="rounded-[10px] border border-(--mv-danger)/25 bg-(--mv-danger-tint) px-4 py-2.5 text-[12.5px] wrap-anywhere text-(--mv-danger)"
          >
            {notice.text}
          </div>
        )}

        <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
          <StatCard
            testId="card-streak"
            title={texts.stats.streak}
            value={String(streaks.current)}
            unit={texts.common.days}
            foot={texts.stats.bestStreak(streaks.best, streaks.activeDays)}
          />
          <StatCard
            testId="card-time"
            title={texts.stats.activeTime}
            value={formatDuration(totals.trainedSeconds, locale)}
            foot={texts.stats.dailyAvgSecs(dailyAverageSecs(totals))}
          />
          <StatCard
            testId="card-sets"
            title={texts.stats.completedSets}
            value={String(totals.workoutSets)}
            unit={texts.common.sets}
            foot={texts.stats.totalCheckins(totals.checkins)}
          />
          <StatCard
            testId="card-water"
            title={texts.stats.waterIntake}
            value={formatWaterTotal(totals.waterMl)}
            foot={texts.stats.goalMetDays(totals.waterGoalDays, totals.days, dailyWaterGoalMl)}
          />
        </div>

        <div className="grid grid-cols-1 gap-4 lg:grid-cols-5">
          <TrendCard
            mode={chart}
            onMode={(m) => {
              setChart(m);
              setHovered(null);
            }}
            days={figures.chart}
            hourly={totals.hourly}
            waterGoalMl={dailyWaterGoalMl}
            hovered={hovered}
            onHover={setHovered}
          />
          <RadarCard scores={figures.radar} onOpenKind={onOpenKind} onStartTask={triggerNow} />
        </div>

        <BreakdownCard rows={figures.breakdown} customCompletions={totals.customCompletions} onStartTask={triggerNow} />

        <div className="grid grid-cols-1 gap-4 lg:grid-cols-5">
          <TodayLogCard logs={todayStats.logs} />
          <HeatMapCard map={figures.heat} />
        </div>

        {formOpen && (
          <ManualLogModal
            onClose={() => setFormOpen(false)}
            onLogged={() => {
              setFormOpen(false);
              void onRefresh();
            }}
          />
        )}
      </section>
    </TextsProvider>
  );
});
