import { dictionaryFor } from '../../i18n';
import { TabPlaceholder } from '../TabPlaceholder';
import type { StudioTabProps } from '../tabProps';

/** Placeholder of the studio tab until its screen lands. */
export function StudioTab({ locale }: StudioTabProps) {
  return <TabPlaceholder title={dictionaryFor(locale).nav.workouts} />;
}
