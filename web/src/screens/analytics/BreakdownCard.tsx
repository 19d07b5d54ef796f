// Sessions per module over the period, largest first.

import { KindIcon } from '../../design';
import { kindDisplayName } from '../../format';
import { useLocale, useTexts } from '../../i18n';
import type { BreakdownRow } from './statsMath';

interface BreakdownCardProps {
  rows: readonly BreakdownRow[];
  customCompletions: number;
  onStartTask: (taskId: string) => void;
}

export function BreakdownCard({ rows, customCompletions, onStartTask }: BreakdownCardProps) {
  const texts = useTexts();
  const locale = useLocale();
  return (
    <section className="mv-card flex flex-col gap-4 p-5" data-testid="breakdown-card">
      <div className="flex flex-wrap items-baseline justify-between gap-2">
        <h2 className="text-[14px] font-semibold">{texts.stats.breakdownTitle}</h2>
        {customCompletions > 0 && (
          <div className="text-[12px] text-(--mv-ink-muted)">{texts.stats.customCompletedNote(customCompletions)}</div>
        )}
      </div>
      <ul className="grid grid-cols-1 gap-x-6 gap-y-3 md:grid-cols-2">
        {rows.map(({ info, count, share, barWidth }) => {
          const name = kindDisplayName(info.kind, locale);
          return (
            <li key={info.kind} className="flex items-center gap-3" data-testid="breakdown-row" data-kind={info.kind}>
              <span className="mv-icon-well" style={{ width: 32, height: 32 }}>
                <KindIcon kind={info.kind} size={17} />
              </span>
              <div className="flex min-w-0 flex-1 flex-col gap-1.5">
                <div className="flex items-baseline justify-between gap-2 text-[12.5px]">
                  <div className="truncate">{name}</div>
                  <div className="shrink-0 tabular-nums text-(--mv-ink-secondary)">
                    <b className="font-semibold text-(--mv-ink)">{count}</b> ({share}%)
                  </div>
                </div>
                <div className="h-[5px] overflow-hidden rounded-full bg-(--mv-surface-subtle)">
                  <div className="h-full rounded-full bg-(--mv-accent)" style={{ width: `${barWidth}%` }} />
                </div>
              </div>
              <button
                type="button"
                className="mv-btn-ghost h-7 shrink-0 px-2 text-[12px]"
                aria-label={`${texts.common.start} · ${name}`}
                onClick={() => onStartTask(info.taskId)}
              >
                {texts.common.start}
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
