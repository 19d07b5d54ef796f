import { describe, expect, it } from 'vitest';
import { INITIAL_SHELL_NAV, shellNavReducer, type ShellNav } from './shellNav';

describe('shellNavReducer', () => {
  it('starts on the overview with no requests', () => {
    expect(INITIAL_SHELL_NAV).toEqual({
      tab: 'today',
      focusKind: null,
      focusKindSeq: 0,
      focusEditTaskId: null,
      focusEditSeq: 0,
    });
  });

  it('opens a kind in the studio and counts every request, the same kind again included', () => {
    let nav = shellNavReducer(INITIAL_SHELL_NAV, { type: 'openKind', kind: 'eye_rest' });
    expect(nav).toMatchObject({ tab: 'workouts', focusKind: 'eye_rest', focusKindSeq: 1 });
    nav = shellNavReducer({ ...nav, tab: 'today' }, { type: 'openKind', kind: 'eye_rest' });
    expect(nav).toMatchObject({ tab: 'workouts', focusKind: 'eye_rest', focusKindSeq: 2 });
    expect(nav.focusEditSeq).toBe(0);
  });

  it('opens a reminder in the editor of the schedule tab', () => {
    const nav = shellNavReducer(INITIAL_SHELL_NAV, { type: 'openEditor', taskId: 'custom-7' });
    expect(nav).toMatchObject({ tab: 'reminders', focusEditTaskId: 'custom-7', focusEditSeq: 1, focusKindSeq: 0 });
  });

  it('clears a request once its tab has taken it, keeping the count', () => {
    const asked: ShellNav = {
      tab: 'workouts',
      focusKind: 'kegel',
      focusKindSeq: 3,
      focusEditTaskId: 'custom-1',
      focusEditSeq: 2,
    };
    expect(shellNavReducer(asked, { type: 'focusKindHandled' })).toEqual({ ...asked, focusKind: null });
    expect(shellNavReducer(asked, { type: 'focusEditHandled' })).toEqual({ ...asked, focusEditTaskId: null });
  });

  it('switches tabs without touching the requests', () => {
    const nav = shellNavReducer(
      { ...INITIAL_SHELL_NAV, focusKind: 'wrist', focusKindSeq: 1 },
      {
        type: 'selectTab',
        tab: 'settings',
      },
    );
    expect(nav).toEqual({ ...INITIAL_SHELL_NAV, tab: 'settings', focusKind: 'wrist', focusKindSeq: 1 });
  });
});
