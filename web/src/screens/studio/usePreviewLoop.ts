// The stage's silent preview: driven by display frames, one callback at a
// time, started afresh whenever the routine or the phase changes and
// stopped when the page goes away.
import { useEffect, useRef, useState } from 'react';
import type { RoutinePhase } from '../../exercise';
import { REDRAW_INTERVAL_MS } from '../../popup/useFrameClock';
import { advancePreview, type PreviewPosition } from './studioModel';

const START: PreviewPosition = { phase: 0, progress: 0 };

export interface PreviewLoop extends PreviewPosition {
  /** Back to the first phase, e.g. for another routine or kind. */
  restart: () => void;
}

/** `routineKey` names the routine shown; a new key starts from its first phase. */
export function usePreviewLoop(routineKey: string, phases: readonly RoutinePhase[]): PreviewLoop {
  const [at, setAt] = useState<PreviewPosition & { key: string }>({ ...START, key: routineKey });
  // Another routine starts at its beginning.
  let current = at;
  if (at.key !== routineKey) {
    current = { ...START, key: routineKey };
    setAt(current);
  }
  const running = phases.length > 0;
  const phase = current.phase;
  // The clock outlives the restart at each new phase, so that no frame's time
  // is lost there; another routine starts its clock anew. Time is kept on
  // every frame, but the view, painted in software, is redrawn only at the
  // popups' rate: at every frame it cost most of a core while the tab is open.
  const clock = useRef<{ key: string; time: number; pending: number; drawnAt: number } | null>(null);

  useEffect(() => {
    if (!running) return;
    let frame = requestAnimationFrame(function tick(now) {
      const c = clock.current?.key === routineKey ? clock.current : null;
      const pending = (c ? c.pending : 0) + (c ? now - c.time : 0);
      if (c && now - c.drawnAt < REDRAW_INTERVAL_MS) {
        clock.current = { ...c, time: now, pending };
      } else {
        clock.current = { key: routineKey, time: now, pending: 0, drawnAt: now };
        setAt((p) => (p.key === routineKey ? { ...advancePreview(p, pending, phases), key: p.key } : p));
      }
      frame = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(frame);
  }, [routineKey, phase, running, phases]);

  return {
    phase: current.phase,
    progress: current.progress,
    restart: () => setAt({ ...START, key: routineKey }),
  };
}
