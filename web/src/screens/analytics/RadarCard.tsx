// The six-axis body-balance radar and the area to work on next.

import { Play } from '../../design';
import { useTexts } from '../../i18n';
import type { ModuleKind } from '../../ipc/records';
import {
  RADAR_RINGS,
  RADAR_VIEW,
  radarFraction,
  radarLabelPoint,
  radarPoint,
  weakestAxis,
  type RadarScore,
} from './statsMath';

interface RadarCardProps {
  scores: readonly RadarScore[];
  onOpenKind: (kind: ModuleKind) => void;
  onStartTask: (taskId: string) => void;
}

const polygon = (points: readonly { x: number; y: number }[]) =>
  points.map((p) => `${p.x.toFixed(1)},${p.y.toFixed(1)}`).join(' ');

export function RadarCard({ scores, onOpenKind, onStartTask }: RadarCardProps) {
  const texts = useTexts();
  const weakest = weakestAxis(scores);
  const weakestLabel = texts.stats.axes[weakest.axis.id];
  const axes = scores.map((_, i) => i);
  return (
    <section className="mv-card flex min-w-0 flex-col gap-3 p-5 lg:col-span-2" data-testid="radar-card">
      <h2 className="text-[14px] font-semibold">{texts.stats.balanceRadar}</h2>
      <svg
        viewBox={`0 0 ${RADAR_VIEW.width} ${RADAR_VIEW.height}`}
        className="mx-auto w-full max-w-[300px]"
        role="img"
        aria-label={scores.map((s) => `${texts.stats.axes[s.axis.id]} ${s.score}%`).join(', ')}
      >
        {RADAR_RINGS.map((ring) => (
          <polygon
            key={ring}
            points={polygon(axes.map((i) => radarPoint(i, ring)))}
            fill="none"
            stroke="var(--mv-border-strong)"
            strokeWidth={1}
          />
        ))}
        {axes.map((i) => {
          const end = radarPoint(i, 1);
          return (
            <line
              key={i}
              x1={RADAR_VIEW.cx}
              y1={RADAR_VIEW.cy}
              x2={end.x}
              y2={end.y}
              stroke="var(--mv-border)"
              strokeWidth={1}
            />
          );
        })}
        <polygon
          data-testid="radar-shape"
          points={polygon(scores.map((s, i) => radarPoint(i, radarFraction(s.score))))}
          fill="var(--mv-accent)"
          fillOpacity={0.18}
          stroke="var(--mv-accent)"
          strokeWidth={1.8}
          strokeLinejoin="round"
        />
        {scores.map((s, i) => {
          const p = radarPoint(i, radarFraction(s.score));
          return <circle key={s.axis.id} cx={p.x} cy={p.y} r={2.8} fill="var(--mv-accent)" />;
        })}
        {scores.map((s, i) => {
          const p = radarLabelPoint(i);
          return (
            <text key={s.axis.id} x={p.x} y={p.y} textAnchor="middle" fontSize={10.5} fill="var(--mv-ink-secondary)">
              {texts.stats.axes[s.axis.id]}
            </text>
          );
        })}
      </svg>
      <div className="mt-auto flex items-center justify-between gap-3 border-t mv-divider pt-3">
        <p className="min-w-0 text-[12.5px] text-(--mv-ink-secondary)">
          {texts.stats.lowestAxis}:{' '}
          <button
            type="button"
            data-testid="weakest-axis"
            data-axis={weakest.axis.id}
            className="font-semibold text-(--mv-accent) underline-offset-2 hover:underline"
            onClick={() => onOpenKind(weakest.axis.kind)}
          >
            {weakestLabel}
          </button>
        </p>
        <button
          type="button"
          className="mv-btn-primary h-8 shrink-0 px-3 text-[12.5px]"
          aria-label={`${texts.stats.practiceNow} · ${weakestLabel}`}
          onClick={() => onStartTask(weakest.axis.taskId)}
        >
          <Play size={13} fill="currentColor" aria-hidden="true" />
          {texts.stats.practiceNow}
        </button>
      </div>
    </section>
  );
}
