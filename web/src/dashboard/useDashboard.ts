// The dashboard's whole state: the one BootstrapData it holds (replaced whole
// by every load), the live scheduler snapshot (each tick replaces it, in its
// own feed so that a tick renders only what shows it), the tab and focus
// requests, and the native events that keep them current. The page stores
// nothing of its own; after any change it reads everything again.

import { useCallback, useEffect, useReducer, useRef, useState } from 'react';
import { normaliseLocale, type Locale } from '../i18n';
import { subscribe } from '../ipc/bridge';
import { IpcClient } from '../ipc/IpcClient';
import { isModuleKind, type BootstrapData, type ModuleKind, type SchedulerSnapshot } from '../ipc/records';
import { keepUnchanged } from './keepUnchanged';
import { loadBootstrap } from './loadBootstrap';
import { createSchedulerFeed, type SchedulerFeed } from './schedulerFeed';
import { INITIAL_SHELL_NAV, shellNavReducer, type ShellNav, type TabId } from './shellNav';

export interface Dashboard {
  /** Everything but the live snapshot: its `scheduler` is the one of the last load. */
  data: BootstrapData | null;
  /** The scheduler snapshot of the last load or the last tick, whichever came later. */
  scheduler: SchedulerFeed;
  locale: Locale;
  nav: ShellNav;
  /** Reads the data again (every tab's refresh function). */
  reload: () => Promise<void>;
  selectTab: (tab: TabId) => void;
  openKind: (kind: ModuleKind) => void;
  openEditor: (taskId: string) => void;
  focusKindHandled: () => void;
  focusEditHandled: () => void;
  switchLanguage: (locale: Locale) => Promise<void>;
}

export function useDashboard(): Dashboard {
  const [data, setData] = useState<BootstrapData | null>(null);
  const [scheduler] = useState(createSchedulerFeed);
  const [nav, dispatch] = useReducer(shellNavReducer, INITIAL_SHELL_NAV);
  const mounted = useRef(false);
  // Loads may overlap (a burst of "state-changed"); an answer to an older
  // load must not replace data that a newer load already brought.
  const loadsStarted = useRef(0);
  const newestApplied = useRef(0);
  const switching = useRef(false);

  const reload = useCallback(async () => {
    const load = ++loadsStarted.current;
    const next = await loadBootstrap(() => !mounted.current);
    if (!next || !mounted.current) return;
    if (load > newestApplied.current) {
      newestApplied.current = load;
      scheduler.replace(next.scheduler);
      setData((held) => keepUnchanged(held, next));
    }
    // The pending kind is handed out by exactly one read; act on it even
    // when that read's data arrived too late to be shown.
    if (next.initial_workout_kind) dispatch({ type: 'openKind', kind: next.initial_workout_kind });
  }, [scheduler]);

  useEffect(() => {
    mounted.current = true;
    void reload();
    const stops = [
      subscribe<SchedulerSnapshot>('scheduler-tick', (snapshot) => {
        // Only a load fills the feed: a tick before the first one is dropped.
        if (scheduler.current()) scheduler.push(snapshot);
      }),
      subscribe('state-changed', () => void reload()),
      subscribe('navigate-to-updater', () => {
        dispatch({ type: 'selectTab', tab: 'settings' });
        void reload();
      }),
      subscribe<unknown>('navigate-to-workout', (kind) => {
        if (isModuleKind(kind)) dispatch({ type: 'openKind', kind });
      }),
    ];
    return () => {
      mounted.current = false;
      for (const stop of stops) stop();
    };
  }, [reload, scheduler]);

  const switchLanguage = useCallback(
    async (locale: Locale) => {
      if (!data || switching.current) return;
      if (normaliseLocale(data.settings.language) === locale) return;
      // One switch at a time: until the reload shows the new language, a
      // second click would send the same change again.
      switching.current = true;
      try {
        await IpcClient.updateSettings({ ...data.settings, language: locale });
      } catch (err) {
        console.error('Failed to switch language:', err);
      }
      try {
        await reload();
      } finally {
        switching.current = false;
      }
    },
    [data, reload],
  );

  return {
    data,
    scheduler,
    locale: normaliseLocale(data?.settings.language),
    nav,
    reload,
    selectTab: useCallback((tab: TabId) => dispatch({ type: 'selectTab', tab }), []),
    openKind: useCallback((kind: ModuleKind) => dispatch({ type: 'openKind', kind }), []),
    openEditor: useCallback((taskId: string) => dispatch({ type: 'openEditor', taskId }), []),
    focusKindHandled: useCallback(() => dispatch({ type: 'focusKindHandled' }), []),
    focusEditHandled: useCallback(() => dispatch({ type: 'focusEditHandled' }), []),
    switchLanguage,
  };
}
