import { BrandLogo } from '../design/icons';

interface SidebarBrandProps {
  name: string;
  /** The version line under the name; left out while loading. */
  version?: string;
}

/** The logo and product name at the top of the sidebar. */
export function SidebarBrand({ name, version }: SidebarBrandProps) {
  return (
    <div className="flex items-center gap-2.5 px-1.5">
      <BrandLogo size={28} />
      <div className="min-w-0 leading-tight">
        <div className="truncate text-[13.5px] font-semibold">{name}</div>
        {version !== undefined && (
          <div data-testid="app-version" className="text-[11px] tabular-nums text-(--mv-ink-muted)">
            v{version}
          </div>
        )}
      </div>
    </div>
  );
}
