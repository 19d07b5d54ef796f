// The stage's silent preview: driven by display frames, one callback at a
// time, started afresh whenever the routine or the phase changes and
// stopped when the page goes away.
import { useEffect, useRef, useState } from 'react';
import type { RoutinePhase } from '../../exercise';
import { createLiveValue, type LiveValue } from '../../exercise/stage';
import { REDRAW_INTERVAL_MS } from '../../popup/useFrameClock';
import { advancePreview } from './studioModel';

export interface PreviewLoop {
  phase: number;
  /** The progress within the phase, drawn by the stage alone (see LiveValue). */
  progress: LiveValue<number>;
  /** Back to the first phase, e.g. for another routine or kind. */
  restart: () => void;
}

/** `routineKey` names the routine shown; a new key starts from its first phase. */
export function usePreviewLoop(routineKey: string, phases: readonly RoutinePhase[]): PreviewLoop {
  // Each routine has a progress of its own, so a new one never shows the last one's.
  const [at, setAt] = useState(() => ({ phase: 0, key: routineKey, progress: createLiveValue(0) }));
  // Another routine starts at its beginning.
  let current = at;
  if (at.key !== routineKey) {
    current = { phase: 0, key: routineKey, progress: createLiveValue(0) };
    setAt(current);
  }
  const running = phases.length > 0;
  const { phase, progress } = current;
  // The clock outlives the restart at each new phase, so that no frame's time
  // is lost there; another routine starts its clock anew. Time is kept on
  // every frame, but the stage, painted in software, is redrawn only at the
  // popups' rate, and the tab around it only at a new phase.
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
        const next = advancePreview({ phase, progress: progress.get() }, pending, phases);
        progress.set(next.progress);
        if (next.phase !== phase) setAt((p) => (p.key === routineKey ? { ...p, phase: next.phase } : p));
      }
      frame = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(frame);
  }, [routineKey, phase, running, phases, progress]);

  return {
    phase,
    progress,
    restart: () => {
      setAt((p) => ({ ...p, phase: 0 }));
      progress.set(0);
    },
  };
}
