// A popup that replaces another one appears where the pointer already is: a
// click meant for "Done" on the old popup must not become "+150 ml" on the
// new one. For a short while after a new popup shows, its buttons take no
// press (pointer, click or key).
import { useLayoutEffect, useMemo, useRef, type SyntheticEvent } from 'react';

export const PRESS_GUARD_MS = 400;

export interface PressGuardProps {
  onPointerDownCapture: (e: SyntheticEvent) => void;
  onClickCapture: (e: SyntheticEvent) => void;
  onKeyDownCapture: (e: SyntheticEvent) => void;
}

/**
 * Handlers for the popup's outermost element. `sessionKey` is the key of the
 * popup on screen (null for none); each new key holds presses back for
 * `guardMs` from the moment it is drawn. The same popup fetched again, or
 * shown again, is nothing new.
 */
export function usePressGuard(sessionKey: string | null, guardMs = PRESS_GUARD_MS): PressGuardProps {
  const until = useRef(-Infinity);
  // Before the browser paints the new popup, so no press can reach it first.
  useLayoutEffect(() => {
    if (sessionKey !== null) until.current = performance.now() + guardMs;
  }, [sessionKey, guardMs]);
  return useMemo(() => {
    const stop = (e: SyntheticEvent) => {
      if (performance.now() >= until.current) return;
      e.stopPropagation();
      e.preventDefault();
    };
    return { onPointerDownCapture: stop, onClickCapture: stop, onKeyDownCapture: stop };
  }, []);
}
