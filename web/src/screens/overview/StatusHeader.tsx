// Today's date, the page title and the scheduler's state in one line; it
// follows every tick (the pause countdown, the idle seconds).

import { formatCountdown } from '../../exercise';
import { useLocale, useTexts } from '../../i18n';

interface StatusHeaderProps {
  dndRemainingSecs: number | null;
  fullscreenBusy: boolean;
  idleSecs: number;
}

export function StatusHeader({ dndRemainingSecs, fullscreenBusy, idleSecs }: StatusHeaderProps) {
  const texts = useTexts();
  const locale = useLocale();
  const date = new Date().toLocaleDateString(locale === 'en' ? 'en-US' : 'zh-CN', {
    month: 'short',
    day: 'numeric',
    weekday: 'long',
  });
  const paused = typeof dndRemainingSecs === 'number' && dndRemainingSecs > 0;
  const quiet = paused || fullscreenBusy;
  const status = paused
    ? `${texts.today.statusPaused} · ${formatCountdown(dndRemainingSecs)}`
    : fullscreenBusy
      ? texts.today.statusFullscreenDnd
      : `${texts.today.statusActive} · ${texts.today.idleLabel} ${idleSecs}s`;
  return (
    <header className="flex flex-wrap items-end justify-between gap-3">
      <div className="flex flex-col gap-1">
        <span className="text-[11.5px] font-medium uppercase tracking-[0.08em] text-(--mv-ink-muted)">{date}</span>
        <h1 className="text-[22px] font-semibold tracking-tight">{texts.nav.today}</h1>
      </div>
      <div
        className="flex items-center gap-2 rounded-full border border-(--mv-border) bg-(--mv-surface) px-3 py-1.5 text-[12px] text-(--mv-ink-secondary) tabular-nums"
        data-testid="scheduler-status"
        data-state={paused ? 'paused' : fullscreenBusy ? 'fullscreen' : 'active'}
      >
        <span
          aria-hidden="true"
          className="h-2 w-2 rounded-full"
          style={{ background: quiet ? 'var(--mv-warn)' : 'var(--mv-accent)' }}
        />
        <span data-testid="scheduler-status-text">{status}</span>
      </div>
    </header>
  );
}
