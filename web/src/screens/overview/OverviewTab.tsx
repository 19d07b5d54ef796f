import { dictionaryFor } from '../../i18n';
import { TabPlaceholder } from '../TabPlaceholder';
import type { OverviewTabProps } from '../tabProps';

/** Placeholder of the overview: its title and the next reminder. */
export function OverviewTab({ locale, scheduler }: OverviewTabProps) {
  const texts = dictionaryFor(locale);
  const title = scheduler.nearest_task_title;
  const seconds = scheduler.nearest_seconds;
  return (
    <TabPlaceholder title={texts.nav.today}>
      <p data-testid="next-reminder" className="mv-card px-5 py-4 text-[13px] tabular-nums text-(--mv-ink-secondary)">
        {title === null ? texts.today.noActiveRules : `${texts.today.nextUp} · ${title} · ${seconds ?? '—'} s`}
      </p>
    </TabPlaceholder>
  );
}
