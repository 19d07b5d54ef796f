// The trend chart: daily sets, daily water with its goal line, or the
// active hours of the period.

import { formatDuration } from '../../format';
import { useLocale, useTexts } from '../../i18n';
import { Segmented } from '../Segmented';
import { countOf, sumKindSets } from './statsKinds';
import {
  barHeight,
  goalLineHeight,
  hourlyBars,
  setsScale,
  waterScale,
  type ChartMode,
  type PeriodDay,
} from './statsMath';

interface TrendCardProps {
  mode: ChartMode;
  onMode: (mode: ChartMode) => void;
  days: readonly PeriodDay[];
  hourly: readonly number[];
  waterGoalMl: number;
  hovered: number | null;
  onHover: (index: number) => void;
}

const CHART_HEIGHT = 148;

export function TrendCard({ mode, onMode, days, hourly, waterGoalMl, hovered, onHover }: TrendCardProps) {
  const texts = useTexts();
  const title =
    mode === 'workout'
      ? texts.stats.trendWorkouts
      : mode === 'water'
        ? texts.stats.trendWater
        : texts.stats.trendHourly;
  return (
    <section className="mv-card flex min-w-0 flex-col gap-4 p-5 lg:col-span-3" data-testid="trend-card">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h2 className="text-[14px] font-semibold">{title}</h2>
        <Segmented
          label={title}
          testId="chart-mode"
          value={mode}
          onChange={onMode}
          options={[
            { value: 'workout', label: texts.stats.tabSets },
            { value: 'water', label: texts.stats.tabWater },
            { value: 'hourly', label: texts.stats.tabHourly },
          ]}
        />
      </div>
      {mode === 'hourly' ? (
        <HourlyChart hourly={hourly} hovered={hovered} onHover={onHover} />
      ) : (
        <DailyChart
          water={mode === 'water'}
          days={days}
          waterGoalMl={waterGoalMl}
          hovered={hovered}
          onHover={onHover}
        />
      )}
    </section>
  );
}

interface DailyChartProps {
  water: boolean;
  days: readonly PeriodDay[];
  waterGoalMl: number;
  hovered: number | null;
  onHover: (index: number) => void;
}

function DailyChart({ water, days, waterGoalMl, hovered, onHover }: DailyChartProps) {
  const texts = useTexts();
  const locale = useLocale();
  const values = days.map((d) => (water ? countOf(d.stats, 'water_ml') : sumKindSets(d.stats)));
  const scale = water ? waterScale(values, waterGoalMl) : setsScale(values);
  const selected = hovered !== null && hovered < days.length ? hovered : days.length - 1;
  const day = days[selected];
  const colour = water ? 'var(--mv-water)' : 'var(--mv-accent)';
  return (
    <div className="flex flex-col gap-3">
      <div
        className="mv-subtle px-3 py-2 text-[12px] text-(--mv-ink-secondary) tabular-nums"
        data-testid="chart-selected"
      >
        {day && (
          <>
            <span className="font-medium text-(--mv-ink)">{day.key}</span>
            {'  '}
            {sumKindSets(day.stats)} {texts.common.sets} ·{' '}
            {formatDuration(countOf(day.stats, 'active_seconds_trained'), locale)} · {countOf(day.stats, 'water_ml')} ml
          </>
        )}
      </div>
      <div className="relative" style={{ height: CHART_HEIGHT }}>
        {water && (
          <div
            aria-hidden="true"
            data-testid="goal-line"
            className="pointer-events-none absolute inset-x-0 border-t border-dashed"
            style={{ bottom: `${goalLineHeight(waterGoalMl, scale)}%`, borderColor: 'var(--mv-water)' }}
          >
            <span className="absolute right-0 -top-4 text-[10.5px] text-(--mv-water)">
              {texts.stats.goalLine(waterGoalMl)}
            </span>
          </div>
        )}
        <div className="flex h-full items-end gap-1.5">
          {days.map((d, i) => {
            const value = values[i] ?? 0;
            const isSelected = i === selected;
            return (
              <button
                key={d.key}
                type="button"
                data-testid="chart-bar"
                data-value={value}
                aria-label={`${d.key}: ${value}${water ? ' ml' : ` ${texts.common.sets}`}`}
                aria-pressed={isSelected}
                className="flex h-full min-w-0 flex-1 items-end rounded-[4px] focus-visible:outline-2 focus-visible:outline-(--mv-accent)"
                onMouseEnter={() => onHover(i)}
                onFocus={() => onHover(i)}
                onClick={() => onHover(i)}
              >
                <span
                  className="block w-full rounded-[4px] transition-opacity"
                  style={{
                    height: `${barHeight(value, scale)}%`,
                    background: value > 0 ? colour : 'var(--mv-surface-subtle)',
                    opacity: isSelected ? 1 : 0.55,
                  }}
                />
              </button>
            );
          })}
        </div>
      </div>
      <div className="flex gap-1.5" aria-hidden="true">
        {days.map((d, i) => (
          <span
            key={d.key}
            className={`min-w-0 flex-1 truncate text-center text-[10.5px] tabular-nums ${
              i === selected ? 'font-semibold text-(--mv-ink)' : 'text-(--mv-ink-muted)'
            }`}
          >
            {d.label}
          </span>
        ))}
      </div>
    </div>
  );
}

function HourlyChart({
  hourly,
  hovered,
  onHover,
}: {
  hourly: readonly number[];
  hovered: number | null;
  onHover: (index: number) => void;
}) {
  const locale = useLocale();
  const bars = hourlyBars(hourly);
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-end gap-1.5" style={{ height: CHART_HEIGHT + 18 }}>
        {bars.map((bar, i) => (
          <button
            key={bar.hour}
            type="button"
            data-testid="hour-bar"
            data-value={bar.count}
            aria-label={locale === 'en' ? `${bar.hour}:00: ${bar.count}` : `${bar.hour} 点：${bar.count}`}
            className="flex h-full min-w-0 flex-1 flex-col items-center justify-end gap-1 rounded-[4px] focus-visible:outline-2 focus-visible:outline-(--mv-accent)"
            onMouseEnter={() => onHover(i)}
            onFocus={() => onHover(i)}
            onClick={() => onHover(i)}
          >
            <span className="h-3.5 text-[10.5px] tabular-nums text-(--mv-ink-secondary)">
              {hovered === i ? bar.count : ''}
            </span>
            <span
              className="block w-full rounded-[4px]"
              style={{
                height: `${(bar.height / 100) * CHART_HEIGHT}px`,
                background: bar.count > 0 ? 'var(--mv-accent)' : 'var(--mv-surface-subtle)',
                opacity: bar.count > 0 ? 0.85 : 1,
              }}
            />
          </button>
        ))}
      </div>
      <div className="flex gap-1.5" aria-hidden="true">
        {bars.map((bar) => (
          <span key={bar.hour} className="min-w-0 flex-1 text-center text-[10.5px] tabular-nums text-(--mv-ink-muted)">
            {bar.hour}
          </span>
        ))}
      </div>
    </div>
  );
}
