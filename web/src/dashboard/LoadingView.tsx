import { useTexts } from '../i18n';
import { SidebarBrand } from './SidebarBrand';

const FAINT = 'rgba(21, 23, 22, 0.035)';

/** The dashboard's skeleton while its data is on the way. */
export function LoadingView() {
  const texts = useTexts();
  return (
    <>
      <aside className="mv-sidebar flex w-[212px] shrink-0 flex-col px-3 pb-3 pt-5">
        <SidebarBrand name={texts.brand.name} />
        <div className="mt-6 flex flex-col gap-1.5" aria-hidden>
          {[0, 1, 2, 3, 4].map((row) => (
            <div
              key={row}
              className="h-[34px] rounded-lg"
              style={{ background: row === 0 ? 'var(--mv-surface)' : FAINT }}
            />
          ))}
        </div>
      </aside>
      <main className="flex-1 overflow-y-auto" aria-busy="true">
        <div className="mx-auto flex w-full max-w-[860px] flex-col gap-4 px-8 py-7" aria-hidden>
          <div className="mv-card h-[108px]" />
          <div className="grid grid-cols-3 gap-4">
            <div className="mv-card h-[92px]" />
            <div className="mv-card h-[92px]" />
            <div className="mv-card h-[92px]" />
          </div>
          <div className="mv-card h-[220px]" />
        </div>
      </main>
    </>
  );
}
