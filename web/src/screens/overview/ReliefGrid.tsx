// One card per body zone: open the zone's exercise in the studio, or start
// the zone's reminder at once.

import { memo } from 'react';
import { KindIcon } from '../../design';
import type { ModuleKind } from '../../ipc/records';
import { kindDisplayName } from '../../format';
import { useLocale, useTexts } from '../../i18n';
import type { ZoneCount } from './overviewModel';

interface ReliefGridProps {
  zones: readonly ZoneCount[];
  onOpenKind: (kind: ModuleKind) => void;
  onStart: (taskId: string) => void;
}

export const ReliefGrid = memo(function ReliefGrid({ zones, onOpenKind, onStart }: ReliefGridProps) {
  const texts = useTexts();
  const locale = useLocale();
  return (
    <section className="flex flex-col gap-3" data-testid="relief-grid">
      <div className="flex flex-col gap-0.5">
        <h2 className="text-[15px] font-semibold">{texts.today.instantReliefTitle}</h2>
        <p className="text-[12px] text-(--mv-ink-secondary)">{texts.today.instantReliefSub}</p>
      </div>
      <div className="grid grid-cols-2 gap-3 sm:grid-cols-3">
        {zones.map(({ zone, count }) => {
          const kindName = kindDisplayName(zone.representativeKind, locale);
          return (
            <div
              key={zone.id}
              data-testid="zone-card"
              data-zone={zone.id}
              className="mv-card relative flex min-w-0 flex-col gap-2.5 p-3.5 transition-colors hover:border-(--mv-border-strong)"
            >
              {/* The whole card opens the studio; the start button sits above it. */}
              <button
                type="button"
                className="absolute inset-0 rounded-[12px] focus-visible:outline-2 focus-visible:outline-(--mv-accent)"
                aria-label={zone.painTitle[locale]}
                onClick={() => onOpenKind(zone.representativeKind)}
              />
              <div className="pointer-events-none flex items-start justify-between gap-2">
                <span className="mv-icon-well" style={{ width: 28, height: 28, borderRadius: 7 }}>
                  <KindIcon kind={zone.representativeKind} size={16} />
                </span>
                {count > 0 && (
                  <span className="mv-badge mv-badge-accent tabular-nums">
                    {count} {texts.common.sets}
                  </span>
                )}
              </div>
              <div className="pointer-events-none flex min-w-0 flex-col gap-0.5">
                <div className="text-[13.5px] font-semibold">{zone.painTitle[locale]}</div>
                <div className="text-[11.5px] leading-snug text-(--mv-ink-muted)">{zone.symptomHint[locale]}</div>
              </div>
              <div className="mt-auto flex items-center justify-between gap-2 border-t border-(--mv-border) pt-2">
                <div className="pointer-events-none min-w-0 text-[11.5px] text-(--mv-ink-secondary)">{kindName}</div>
                <button
                  type="button"
                  className="mv-btn-secondary relative h-6 shrink-0 px-2 text-[11.5px]"
                  aria-label={`${texts.common.start} · ${kindName}`}
                  onClick={() => onStart(zone.primaryTaskId)}
                >
                  {texts.common.start}
                </button>
              </div>
            </div>
          );
        })}
      </div>
    </section>
  );
});
