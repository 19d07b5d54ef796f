// Today's date, the page title and the scheduler's state in one line. The
// line's text follows every tick (the pause countdown, the idle seconds); the
// header itself renders again only when the state or the day changes.

import { LiveText, useLiveScheduler } from '../../dashboard/liveScheduler';
import { useLocale, useTexts } from '../../i18n';
import { schedulerState, statusLine } from './overviewModel';

/** Today as yyyymmdd with a zero-based month: one number per local day. */
function localDay(): number {
  const now = new Date();
  return now.getFullYear() * 10000 + now.getMonth() * 100 + now.getDate();
}

export function StatusHeader() {
  const texts = useTexts();
  const locale = useLocale();
  const state = useLiveScheduler(schedulerState);
  // Read on each tick, so the date turns at midnight.
  const day = useLiveScheduler(localDay);
  const date = new Date(Math.floor(day / 10000), Math.floor(day / 100) % 100, day % 100).toLocaleDateString(
    locale === 'en' ? 'en-US' : 'zh-CN',
    {
      month: 'short',
      day: 'numeric',
      weekday: 'long',
    },
  );
  return (
    <header className="flex flex-wrap items-end justify-between gap-3">
      <div className="flex flex-col gap-1">
        <div className="text-[11.5px] font-medium uppercase tracking-[0.08em] text-(--mv-ink-muted)">{date}</div>
        <h1 className="text-[22px] font-semibold tracking-tight">{texts.nav.today}</h1>
      </div>
      <div
        className="flex items-center gap-2 rounded-full border border-(--mv-border) bg-(--mv-surface) px-3 py-1.5 text-[12px] text-(--mv-ink-secondary) tabular-nums"
        data-testid="scheduler-status"
        data-state={state}
      >
        <span
          aria-hidden="true"
          className="h-2 w-2 rounded-full"
          style={{ background: state === 'active' ? 'var(--mv-accent)' : 'var(--mv-warn)' }}
        />
        <span data-testid="scheduler-status-text">
          <LiveText select={(s) => statusLine(s, texts)} />
        </span>
      </div>
    </header>
  );
}
