import { dictionaryFor } from '../../i18n';
import { TabPlaceholder } from '../TabPlaceholder';
import type { SettingsTabProps } from '../tabProps';

/** Placeholder of the settings tab until its screen lands. */
export function SettingsTab({ locale }: SettingsTabProps) {
  return <TabPlaceholder title={dictionaryFor(locale).nav.settings} />;
}
