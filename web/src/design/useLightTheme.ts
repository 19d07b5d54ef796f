// The page has one theme: light. The hook takes the stored `theme` setting so
// that callers pass what they hold, but does not read it.
import { useEffect } from 'react';

export function useLightTheme(_theme?: string | null): void {
  useEffect(() => {
    document.documentElement.setAttribute('data-theme', 'light');
  }, []);
}
