import { dictionaryFor } from '../../i18n';
import { TabPlaceholder } from '../TabPlaceholder';
import type { AnalyticsTabProps } from '../tabProps';

/** Placeholder of the analytics tab until its screen lands. */
export function AnalyticsTab({ locale }: AnalyticsTabProps) {
  return <TabPlaceholder title={dictionaryFor(locale).nav.stats} />;
}
