// The figure benchmark's page: renders one figure per call for a number of
// frames, stepping the progress through the routine's phases as a running
// break does, and returns the time each frame took (render, commit, style
// and layout; the paint that follows is not in it).
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { ExerciseFigure } from '../src/exercise/figures';
import { benchCases } from './cases';

const host = document.getElementById('root')!;
const root = createRoot(host);

function runCase(index: number, frames: number): number[] {
  const c = benchCases()[index];
  if (!c) throw new Error(`no bench case ${index}`);
  const times: number[] = [];
  const phases = c.cues.length;
  for (let i = 0; i < frames; i += 1) {
    const t = (i / frames) * phases;
    const phaseIndex = Math.floor(t);
    const cue = c.cues[phaseIndex]!;
    const start = performance.now();
    flushSync(() =>
      root.render(
        <ExerciseFigure
          kind={c.kind}
          cue={cue}
          phaseProgress={t - phaseIndex}
          privacyMode={c.privacy}
          waterRatio={i / frames}
          modeId={c.modeId}
          phaseIndex={phaseIndex}
          locale="en"
        />,
      ),
    );
    // Reading a box makes the browser bring style and layout up to date now.
    host.querySelector('svg')?.getBoundingClientRect();
    times.push(performance.now() - start);
  }
  root.render(null);
  return times;
}

declare global {
  interface Window {
    figureBench: { labels: () => string[]; run: (index: number, frames: number) => number[] };
  }
}

window.figureBench = {
  labels: () => benchCases().map((c) => c.label),
  run: runCase,
};
