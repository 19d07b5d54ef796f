// A press that must be held: the progress fills over `holdMs` and fires
// `onDone` once when full; letting go early empties it and sends nothing.
import { useCallback, useEffect, useRef, useState } from 'react';

export const HOLD_TO_SKIP_MS = 1200;
const HOLD_TICK_MS = 40;

export function useHoldToSkip(onDone: () => void, holdMs = HOLD_TO_SKIP_MS) {
  const [progress, setProgress] = useState(0);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const onDoneRef = useRef(onDone);
  useEffect(() => {
    onDoneRef.current = onDone;
  });

  const stopTimer = useCallback(() => {
    if (timer.current !== null) clearInterval(timer.current);
    timer.current = null;
  }, []);

  const press = useCallback(() => {
    if (timer.current !== null) return;
    const started = performance.now();
    timer.current = setInterval(() => {
      const value = Math.min(100, ((performance.now() - started) / holdMs) * 100);
      setProgress(value);
      if (value >= 100) {
        stopTimer();
        onDoneRef.current();
      }
    }, HOLD_TICK_MS);
  }, [holdMs, stopTimer]);

  const release = useCallback(() => {
    stopTimer();
    setProgress(0);
  }, [stopTimer]);

  useEffect(() => stopTimer, [stopTimer]);

  return { progress, press, release, reset: () => setProgress(0) };
}
