import { useLayoutEffect, useRef } from 'react';
import { useLightTheme } from '../design/useLightTheme';
import { TextsProvider } from '../i18n';
import { LoadingView } from './LoadingView';
import { Sidebar } from './Sidebar';
import { TabContent } from './TabContent';
import { useDashboard } from './useDashboard';

/** The dashboard window: sidebar and the active tab, or a skeleton until the data is in. */
export function DashboardShell() {
  const dashboard = useDashboard();
  const { data, locale, nav } = dashboard;
  useLightTheme(data?.settings.theme);
  // Each tab opens at its top, whatever the previous one was scrolled to.
  const main = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    if (main.current) main.current.scrollTop = 0;
  }, [nav.tab]);

  return (
    <TextsProvider locale={locale}>
      <div
        lang={locale}
        data-testid="dashboard-shell"
        data-state={data ? 'loaded' : 'loading'}
        className="mv-shell flex h-screen w-full overflow-hidden"
      >
        {data ? (
          <>
            <Sidebar
              data={data}
              activeTab={nav.tab}
              onSelectTab={dashboard.selectTab}
              onChooseLanguage={(next) => void dashboard.switchLanguage(next)}
            />
            <main ref={main} className="flex-1 overflow-y-auto" data-testid="dashboard-main">
              <div className="mx-auto w-full max-w-[860px] px-8 py-7">
                <TabContent data={data} dashboard={dashboard} />
              </div>
            </main>
          </>
        ) : (
          <LoadingView />
        )}
      </div>
    </TextsProvider>
  );
}
