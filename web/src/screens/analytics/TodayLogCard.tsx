// Today's logged activities, newest first.

import { kindDisplayName } from '../../format';
import { useLocale, useTexts, type Dictionary } from '../../i18n';
import type { WorkoutLogItem } from '../../ipc/records';

interface TodayLogCardProps {
  logs: readonly WorkoutLogItem[];
}

function amountOf(item: WorkoutLogItem, texts: Dictionary) {
  if (item.water_ml > 0) return <span className="text-(--mv-water)">+{item.water_ml}ml</span>;
  if (item.duration_secs > 0) return <span>{item.duration_secs}s</span>;
  return <span>{texts.common.done}</span>;
}

export function TodayLogCard({ logs }: TodayLogCardProps) {
  const texts = useTexts();
  const locale = useLocale();
  const items = Array.isArray(logs) ? [...logs].reverse() : [];
  return (
    <section className="mv-card flex min-w-0 flex-col gap-3 p-5 lg:col-span-2" data-testid="today-log">
      <div className="flex items-baseline justify-between gap-2">
        <h2 className="text-[14px] font-semibold">{texts.stats.todayTimeline}</h2>
        <span className="mv-badge tabular-nums">{texts.stats.recordsCount(items.length)}</span>
      </div>
      {items.length === 0 ? (
        <p className="py-6 text-center text-[12.5px] text-(--mv-ink-muted)">{texts.stats.emptyTimeline}</p>
      ) : (
        <ol className="flex max-h-[192px] flex-col overflow-y-auto pr-1">
          {items.map((item, i) => (
            <li
              key={`${items.length - i}`}
              className="flex items-center gap-3 border-b mv-divider py-2 text-[12.5px] last:border-b-0"
              data-testid="log-item"
            >
              <div className="w-11 shrink-0 tabular-nums text-(--mv-ink-muted)">{item.time}</div>
              <div className="min-w-0 flex-1 truncate">
                {item.kind === 'custom' ? item.title : kindDisplayName(item.kind, locale)}
              </div>
              <div className="shrink-0 tabular-nums font-medium text-(--mv-ink-secondary)">{amountOf(item, texts)}</div>
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}
