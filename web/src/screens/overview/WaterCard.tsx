// Today's water: the amount against the target with quick logging, or for a
// paced goal the check-ins with one button.

import { memo } from 'react';
import { KindIcon } from '../../design';
import { useTexts } from '../../i18n';
import { HYDRATION_TASK_ID, MAX_SEGMENTS, type WaterFigures } from './overviewModel';
import type { OverviewActions } from './overviewActions';

interface WaterCardProps {
  figures: WaterFigures;
  waterMl: number;
  /** The goal is met and reminders stop for today. */
  metAndPaused: boolean;
  actions: OverviewActions;
}

export const WaterCard = memo(function WaterCard({ figures, waterMl, metAndPaused, actions }: WaterCardProps) {
  const texts = useTexts();
  return (
    <section className="mv-card flex min-w-0 flex-col gap-3.5 p-5" data-testid="water-card" data-kind={figures.kind}>
      <div className="flex items-center justify-between gap-2">
        <div className="flex items-center gap-2">
          <h2 className="text-[14px] font-semibold">{texts.today.hydration}</h2>
          {metAndPaused && <span className="mv-badge mv-badge-accent">{texts.reminders.goalDoneTodayBadge}</span>}
        </div>
        <span
          className="flex h-8 w-8 items-center justify-center rounded-[8px] bg-(--mv-water-tint) text-(--mv-water)"
          aria-hidden="true"
        >
          <KindIcon kind="hydration" size={18} />
        </span>
      </div>
      {figures.kind === 'paced' ? <Paced figures={figures} waterMl={waterMl} /> : <Quota figures={figures} />}
      {metAndPaused && <p className="text-[12px] font-medium text-(--mv-accent)">{texts.today.goalMetStopped}</p>}
      {/* The quick amounts share one row, however narrow the card. */}
      <div className="mt-auto grid auto-cols-fr grid-flow-col gap-2 pt-1">
        {figures.kind === 'paced' ? (
          <button
            type="button"
            className="mv-btn-secondary h-8 px-3 text-[12.5px]"
            onClick={() => actions.logProgress(HYDRATION_TASK_ID, 1)}
          >
            {texts.today.logHydrationSip}
          </button>
        ) : (
          figures.quickAmounts.map((amount) => (
            <button
              key={amount}
              type="button"
              data-testid="water-quick"
              className="mv-btn-secondary h-8 min-w-0 px-2 text-[12.5px] whitespace-nowrap tabular-nums"
              onClick={() =>
                figures.countsMl ? actions.logWater(amount) : actions.logProgress(HYDRATION_TASK_ID, amount)
              }
            >
              +{amount} {figures.unit}
            </button>
          ))
        )}
      </div>
    </section>
  );
});

function Quota({ figures }: { figures: Extract<WaterFigures, { kind: 'quota' }> }) {
  return (
    <>
      <div className="flex items-baseline gap-1.5 tabular-nums" data-testid="water-amount">
        <div className="text-[24px] font-semibold tracking-tight">{figures.current}</div>
        <div className="text-[13px] text-(--mv-ink-muted)">
          / {figures.target} {figures.unit}
        </div>
      </div>
      <div className="h-[5px] overflow-hidden rounded-full bg-(--mv-water-tint)">
        <div
          className="h-full rounded-full bg-(--mv-water)"
          data-testid="water-bar"
          style={{ width: `${figures.percent}%` }}
        />
      </div>
    </>
  );
}

function Paced({ figures, waterMl }: { figures: Extract<WaterFigures, { kind: 'paced' }>; waterMl: number }) {
  const texts = useTexts();
  const { current, targetCount } = figures;
  return (
    <>
      <div className="flex items-baseline gap-1.5 tabular-nums" data-testid="water-amount">
        <div className="text-[24px] font-semibold tracking-tight">{current}</div>
        <div className="text-[13px] text-(--mv-ink-muted)">
          {targetCount !== null ? `/ ${targetCount} ${texts.today.sessionsUnit}` : texts.today.sessionsUnit}
        </div>
      </div>
      {targetCount === null ? (
        <p className="text-[12px] text-(--mv-ink-secondary) tabular-nums">
          {texts.today.pacedCompletedCount(current)}
          {waterMl > 0 ? ` · ${waterMl} ml` : ''}
        </p>
      ) : targetCount <= MAX_SEGMENTS ? (
        <div className="flex gap-1" data-testid="water-segments">
          {Array.from({ length: targetCount }, (_, i) => (
            <span
              key={i}
              className="h-[5px] flex-1 rounded-full"
              style={{ background: i < current ? 'var(--mv-water)' : 'var(--mv-water-tint)' }}
            />
          ))}
        </div>
      ) : (
        <div className="h-[5px] overflow-hidden rounded-full bg-(--mv-water-tint)">
          <div
            className="h-full rounded-full bg-(--mv-water)"
            data-testid="water-bar"
            style={{ width: `${Math.min(100, Math.round((current / targetCount) * 100))}%` }}
          />
        </div>
      )}
    </>
  );
}
