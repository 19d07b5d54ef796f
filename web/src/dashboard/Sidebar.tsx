import type { NavIconName } from '../design/icons';
import { useTexts, type Locale } from '../i18n';
import type { BootstrapData } from '../ipc/records';
import { appVersionOf } from './appVersion';
import { LanguageRow } from './LanguageRow';
import { NavTab } from './NavTab';
import { SidebarBrand } from './SidebarBrand';
import type { TabId } from './shellNav';

const NAV_ITEMS: readonly { id: TabId; icon: NavIconName }[] = [
  { id: 'today', icon: 'overview' },
  { id: 'reminders', icon: 'schedule' },
  { id: 'workouts', icon: 'studio' },
  { id: 'stats', icon: 'analytics' },
  { id: 'settings', icon: 'settings' },
];

interface SidebarProps {
  data: BootstrapData;
  activeTab: TabId;
  onSelectTab: (tab: TabId) => void;
  onChooseLanguage: (locale: Locale) => void;
}

/** The loaded dashboard's sidebar: brand, the five tabs, the language row. */
export function Sidebar({ data, activeTab, onSelectTab, onChooseLanguage }: SidebarProps) {
  const texts = useTexts();
  const enabledTasks = data.tasks.filter((task) => task.enabled).length;
  const updateAvailable = data.update_info?.update_available === true;

  const trailing = (tab: TabId) => {
    if (tab === 'reminders' && enabledTasks > 0) {
      return (
        <span data-testid="reminders-count" className="text-[11px] tabular-nums text-(--mv-ink-muted)">
          {enabledTasks}
        </span>
      );
    }
    if (tab === 'settings' && updateAvailable) {
      return (
        <span data-testid="update-badge" className="mv-badge mv-badge-accent">
          {texts.nav.updateBadge}
        </span>
      );
    }
    return undefined;
  };

  return (
    <aside className="mv-sidebar flex w-[212px] shrink-0 flex-col px-3 pb-3 pt-5">
      <SidebarBrand name={texts.brand.name} version={appVersionOf(data.app_version)} />
      <nav className="mt-6 flex flex-col gap-0.5">
        {NAV_ITEMS.map((item) => (
          <NavTab
            key={item.id}
            id={item.id}
            icon={item.icon}
            label={texts.nav[item.id]}
            active={item.id === activeTab}
            trailing={trailing(item.id)}
            onSelect={onSelectTab}
          />
        ))}
      </nav>
      <div className="mv-divider mt-auto border-t pt-3">
        <LanguageRow onChoose={onChooseLanguage} />
      </div>
    </aside>
  );
}
