// Today's body coverage: how many zones were cared for, the sets, and one
// chip per zone that opens its exercise.

import { memo } from 'react';
import { ArrowRight } from '../../design';
import { useLocale, useTexts } from '../../i18n';
import type { ModuleKind } from '../../ipc/records';
import type { OverviewTabProps } from '../tabProps';
import type { ZoneCoverage } from './overviewModel';

interface CoverageCardProps {
  coverage: ZoneCoverage;
  onOpenKind: (kind: ModuleKind) => void;
  onSwitchTab: OverviewTabProps['onSwitchTab'];
}

export const CoverageCard = memo(function CoverageCard({ coverage, onOpenKind, onSwitchTab }: CoverageCardProps) {
  const texts = useTexts();
  const locale = useLocale();
  return (
    <section className="mv-card flex min-w-0 flex-col gap-3.5 p-5" data-testid="coverage-card">
      <div className="flex flex-col gap-0.5">
        <h2 className="text-[14px] font-semibold">{texts.today.zonesCared}</h2>
        <div className="text-[12px] text-(--mv-ink-muted)" data-testid="zones-cared">
          {texts.today.zonesCoveredMeta(coverage.cared, coverage.zones.length)}
        </div>
      </div>
      <div className="flex items-baseline gap-1.5 tabular-nums">
        <div className="text-[24px] font-semibold tracking-tight" data-testid="coverage-total">
          {coverage.total}
        </div>
        <div className="text-[13px] text-(--mv-ink-muted)">{texts.common.sets}</div>
      </div>
      <div className="flex flex-wrap gap-1.5">
        {coverage.zones.map(({ zone, count }) => (
          <button
            key={zone.id}
            type="button"
            data-testid="zone-chip"
            data-zone={zone.id}
            className={`mv-badge h-6 ${count > 0 ? 'mv-badge-accent' : 'text-(--mv-ink-muted)'}`}
            onClick={() => onOpenKind(zone.representativeKind)}
          >
            {zone.shortTitle[locale]}
            {count > 0 && <span className="font-semibold tabular-nums">{count}</span>}
          </button>
        ))}
      </div>
      <button
        type="button"
        className="mv-btn-ghost mt-auto h-7 self-start px-2 text-[12px]"
        onClick={() => onSwitchTab('stats')}
      >
        {texts.today.viewStats}
        <ArrowRight size={13} aria-hidden="true" />
      </button>
    </section>
  );
});
