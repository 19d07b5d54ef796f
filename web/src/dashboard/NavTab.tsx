import type { ReactNode } from 'react';
import { NavIcon, type NavIconName } from '../design/icons';
import type { TabId } from './shellNav';

interface NavTabProps {
  id: TabId;
  icon: NavIconName;
  label: string;
  active: boolean;
  /** A count or badge at the end of the row. */
  trailing?: ReactNode;
  onSelect: (tab: TabId) => void;
}

/** One full-width tab button of the sidebar. */
export function NavTab({ id, icon, label, active, trailing, onSelect }: NavTabProps) {
  return (
    <button
      type="button"
      data-testid={`tab-${id}`}
      data-active={active ? 'true' : 'false'}
      aria-current={active ? 'page' : undefined}
      onClick={() => onSelect(id)}
      className={`flex h-[34px] w-full items-center gap-2.5 rounded-lg border px-2.5 text-left text-[13px] transition-colors ${
        active
          ? 'border-(--mv-border) bg-(--mv-surface) font-medium text-(--mv-ink) shadow-(--mv-shadow-card)'
          : 'border-transparent text-(--mv-ink-secondary) hover:bg-(--mv-surface-hover) hover:text-(--mv-ink)'
      }`}
    >
      <NavIcon name={icon} size={17} className={active ? 'text-(--mv-accent)' : 'text-(--mv-ink-muted)'} />
      <span className="min-w-0 flex-1 truncate">{label}</span>
      {trailing}
    </button>
  );
}
