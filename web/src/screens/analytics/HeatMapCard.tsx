// Sixteen weeks of completions, one cell per day; rows are weekdays from
// Monday, columns weeks, oldest on the left.

import { useLocale, useTexts, type Locale } from '../../i18n';
import { heatLevel, type HeatMap } from './statsMath';

interface HeatMapCardProps {
  map: HeatMap;
}

const LEGEND_COUNTS = [0, 2, 4, 7, 10] as const;
const LABEL_WIDTH = 14;
/** Cells grow with the card up to this size. */
const MAX_CELL = 34;
const ROW_LABELS: Record<Locale, readonly string[]> = {
  en: ['M', '', 'W', '', 'F', '', 'S'],
  'zh-CN': ['一', '', '三', '', '五', '', '日'],
};

const cellColour = (level: number) =>
  level === 0 ? { background: 'var(--mv-surface-subtle)' } : { background: 'var(--mv-accent)', opacity: level };

export function HeatMapCard({ map }: HeatMapCardProps) {
  const texts = useTexts();
  const locale = useLocale();
  const columns = Math.ceil((map.leadingBlanks + map.cells.length) / 7);
  return (
    <section className="mv-card flex min-w-0 flex-col gap-4 p-5 lg:col-span-3" data-testid="heatmap-card">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h2 className="text-[14px] font-semibold">{texts.stats.heatmapTitle}</h2>
        <div className="flex items-center gap-1.5 text-[11px] text-(--mv-ink-muted)" aria-hidden="true">
          <span>{texts.stats.less}</span>
          {LEGEND_COUNTS.map((c) => (
            <span key={c} className="h-[11px] w-[11px] rounded-[3px]" style={cellColour(heatLevel(c))} />
          ))}
          <span>{texts.stats.more}</span>
        </div>
      </div>
      <div
        className="grid grid-flow-col grid-rows-7 gap-[3px]"
        style={{
          gridTemplateColumns: `${LABEL_WIDTH}px repeat(${columns}, minmax(0, 1fr))`,
          maxWidth: LABEL_WIDTH + columns * (MAX_CELL + 3),
        }}
        data-testid="heatmap"
      >
        {ROW_LABELS[locale].map((label, i) => (
          <span
            key={`row-${i}`}
            className="self-center text-[10px] leading-none text-(--mv-ink-muted)"
            aria-hidden="true"
          >
            {label}
          </span>
        ))}
        {Array.from({ length: map.leadingBlanks }, (_, i) => (
          <span key={`blank-${i}`} className="aspect-square" aria-hidden="true" />
        ))}
        {map.cells.map((cell) => (
          <span
            key={cell.key}
            data-testid="heat-cell"
            data-level={cell.level}
            title={`${cell.key}: ${cell.sets} ${texts.common.sets} · ${cell.waterMl} ml`}
            className="aspect-square rounded-[3px]"
            style={cellColour(cell.level)}
          />
        ))}
      </div>
    </section>
  );
}
