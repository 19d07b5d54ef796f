import { dictionaryFor } from '../../i18n';
import { TabPlaceholder } from '../TabPlaceholder';
import type { ScheduleTabProps } from '../tabProps';

/** Placeholder of the schedule tab until its screen lands. */
export function ScheduleTab({ locale }: ScheduleTabProps) {
  return <TabPlaceholder title={dictionaryFor(locale).nav.reminders} />;
}
