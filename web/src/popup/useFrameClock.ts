// An animation-frame clock: while active, calls `onStep` once per painted
// frame with the milliseconds since the previous one, capped so that a window
// that stopped painting (hidden, covered, suspended) does not jump ahead.
//
// Time is kept on every frame, but the popup windows are painted in software
// and a full repaint per frame costs most of a core, so the view is redrawn
// at a lower rate: `onStep` is told whether a redraw is due and returns
// whether it redrew (it may also redraw early for a change that must show at
// once, such as a new phase).
import { useEffect, useRef } from 'react';

/** The least time between two redraws of a running clock's view. */
export const REDRAW_INTERVAL_MS = 66;

export type FrameStep = (dtMs: number, redrawDue: boolean) => boolean;

export function useFrameClock(active: boolean, maxStepMs: number, onStep: FrameStep): void {
  const onStepRef = useRef(onStep);
  useEffect(() => {
    onStepRef.current = onStep;
  });

  useEffect(() => {
    if (!active) return;
    let previous = performance.now();
    let lastRedraw = previous;
    let frame = requestAnimationFrame(function tick() {
      const now = performance.now();
      const dt = Math.min(maxStepMs, Math.max(0, now - previous));
      previous = now;
      if (onStepRef.current(dt, now - lastRedraw >= REDRAW_INTERVAL_MS)) lastRedraw = now;
      frame = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(frame);
  }, [active, maxStepMs]);
}
