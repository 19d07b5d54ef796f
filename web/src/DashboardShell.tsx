import { Timer } from 'lucide-react';
import { useEffect, useState } from 'react';
import { subscribe } from './bridge';

/** The fields of the scheduler snapshot that this screen shows. */
interface SchedulerTick {
  nearest_task_title: string | null;
  nearest_seconds: number | null;
}

interface TickState {
  count: number;
  last: SchedulerTick | null;
}

function describe(tick: TickState | null): string {
  if (!tick) return '—';
  const title = tick.last?.nearest_task_title ?? '—';
  const seconds = tick.last?.nearest_seconds;
  return `#${tick.count} · ${title} · ${seconds == null ? '—' : `${seconds} s`}`;
}

export function DashboardShell() {
  const [tick, setTick] = useState<TickState | null>(null);

  useEffect(
    () =>
      subscribe<SchedulerTick | null>('scheduler-tick', (payload) =>
        setTick((prev) => ({ count: (prev?.count ?? 0) + 1, last: payload })),
      ),
    [],
  );

  return (
    <main className="flex min-h-screen flex-col gap-2 p-6 text-sm">
      <h1 data-testid="route" className="font-semibold">
        dashboard
      </h1>
      <p data-testid="tick" className="flex items-center gap-2 tabular-nums">
        <Timer size={16} aria-hidden />
        {describe(tick)}
      </p>
    </main>
  );
}
