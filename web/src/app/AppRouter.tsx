import { useEffect, useState } from 'react';
import { BreakOverlay } from '../popup/BreakOverlay';
import { DashboardShell } from '../dashboard/DashboardShell';
import { ReminderHud } from '../popup/ReminderHud';
import { routeOfHash } from './routes';

export function AppRouter() {
  const [route, setRoute] = useState(() => routeOfHash(window.location.hash));

  useEffect(() => {
    const sync = () => setRoute(routeOfHash(window.location.hash));
    window.addEventListener('hashchange', sync);
    // The fragment may have changed between the first render and this effect.
    sync();
    return () => window.removeEventListener('hashchange', sync);
  }, []);

  switch (route) {
    case 'hud':
      return <ReminderHud />;
    case 'overlay':
      return <BreakOverlay />;
    case 'dashboard':
      return <DashboardShell />;
  }
}
