// Which tab the dashboard shows, and the one-shot requests that other parts
// of the dashboard (and the native side) make of the studio and schedule
// tabs. A request carries a sequence number so that asking twice for the
// same kind or task is still noticed by the tab.

import type { ModuleKind } from '../ipc/records';

export const TAB_IDS = ['today', 'reminders', 'workouts', 'stats', 'settings'] as const;
export type TabId = (typeof TAB_IDS)[number];

export interface ShellNav {
  tab: TabId;
  /** Exercise kind the studio is to open. */
  focusKind: ModuleKind | null;
  focusKindSeq: number;
  /** Reminder the schedule tab is to open in its editor. */
  focusEditTaskId: string | null;
  focusEditSeq: number;
}

export const INITIAL_SHELL_NAV: ShellNav = {
  tab: 'today',
  focusKind: null,
  focusKindSeq: 0,
  focusEditTaskId: null,
  focusEditSeq: 0,
};

export type ShellNavAction =
  | { type: 'selectTab'; tab: TabId }
  | { type: 'openKind'; kind: ModuleKind }
  | { type: 'openEditor'; taskId: string }
  | { type: 'focusKindHandled' }
  | { type: 'focusEditHandled' };

export function shellNavReducer(nav: ShellNav, action: ShellNavAction): ShellNav {
  switch (action.type) {
    case 'selectTab':
      return nav.tab === action.tab ? nav : { ...nav, tab: action.tab };
    case 'openKind':
      return { ...nav, tab: 'workouts', focusKind: action.kind, focusKindSeq: nav.focusKindSeq + 1 };
    case 'openEditor':
      return { ...nav, tab: 'reminders', focusEditTaskId: action.taskId, focusEditSeq: nav.focusEditSeq + 1 };
    case 'focusKindHandled':
      return nav.focusKind === null ? nav : { ...nav, focusKind: null };
    case 'focusEditHandled':
      return nav.focusEditTaskId === null ? nav : { ...nav, focusEditTaskId: null };
  }
}
