// The next reminder with its live countdown and a start button, the
// do-not-disturb pause and the full-screen quiet switch.

import { memo } from 'react';
import { LiveText } from '../../dashboard/liveScheduler';
import { formatCountdown } from '../../exercise';
import { ArrowRight, KindIcon, Play, ToggleSwitch } from '../../design';
import { localisedTaskCopy } from '../../format';
import { useLocale, useTexts } from '../../i18n';
import type { ReminderTask } from '../../ipc/records';
import type { OverviewTabProps } from '../tabProps';
import type { OverviewActions } from './overviewActions';

interface NextReminderCardProps {
  task: ReminderTask | null;
  dndActive: boolean;
  fullscreenDnd: boolean;
  actions: OverviewActions;
  onSwitchTab: OverviewTabProps['onSwitchTab'];
}

const PAUSES = [
  { minutes: 30, key: 'pause30m' },
  { minutes: 60, key: 'pause1h' },
  { minutes: 180, key: 'pause3h' },
] as const;

export const NextReminderCard = memo(function NextReminderCard({
  task,
  dndActive,
  fullscreenDnd,
  actions,
  onSwitchTab,
}: NextReminderCardProps) {
  const texts = useTexts();
  const locale = useLocale();
  const copy = task ? localisedTaskCopy(task, locale) : null;
  return (
    <section className="mv-card flex flex-col" data-testid="next-reminder-card">
      <div className="flex flex-wrap items-center gap-4 px-5 py-4">
        <div className="flex min-w-0 flex-1 items-center gap-3.5">
          <span className="mv-icon-well" style={{ width: 44, height: 44, borderRadius: 11 }}>
            <KindIcon kind={task?.kind ?? 'custom'} size={24} />
          </span>
          <div className="flex min-w-0 flex-col gap-0.5">
            <div className="text-[11.5px] font-medium text-(--mv-ink-muted)">{texts.today.nextUp}</div>
            {copy ? (
              <>
                <div className="truncate text-[15px] font-semibold" data-testid="next-title">
                  {copy.title}
                </div>
                <div className="truncate text-[12px] text-(--mv-ink-secondary)">{copy.subtitle}</div>
              </>
            ) : (
              <div className="text-[14px] font-medium text-(--mv-ink-secondary)" data-testid="next-title">
                {texts.today.noActiveRules}
              </div>
            )}
          </div>
        </div>
        <div className="flex shrink-0 items-center gap-4">
          <span
            className="text-[40px] leading-none font-semibold tracking-tight tabular-nums"
            data-testid="next-countdown"
          >
            <LiveText select={(s) => formatCountdown(s.nearest_seconds)} />
          </span>
          {task && (
            <button
              type="button"
              data-testid="next-start"
              className="mv-btn-primary h-9 px-3.5 text-[13px]"
              aria-label={`${texts.common.start} · ${copy?.title ?? ''}`}
              onClick={() => actions.startNow(task.id)}
            >
              <Play size={14} fill="currentColor" aria-hidden="true" />
              {texts.common.start}
            </button>
          )}
        </div>
      </div>
      <div className="flex flex-wrap items-center justify-between gap-3 border-t border-(--mv-border) px-5 py-3">
        <div className="flex flex-wrap items-center gap-2">
          <div className="mr-1 text-[12px] text-(--mv-ink-muted)">{texts.today.pauseLabel}</div>
          {dndActive ? (
            <button
              type="button"
              data-testid="resume-now"
              className="mv-btn-primary h-7 px-3 text-[12px]"
              onClick={() => actions.pause(null)}
            >
              {texts.today.resumeNow}
            </button>
          ) : (
            PAUSES.map((p) => (
              <button
                key={p.minutes}
                type="button"
                data-testid={`pause-${p.minutes}`}
                className="mv-btn-secondary h-7 px-2.5 text-[12px]"
                onClick={() => actions.pause(p.minutes)}
              >
                {texts.today[p.key]}
              </button>
            ))
          )}
        </div>
        <div className="flex items-center gap-3">
          <div className="text-[12px] text-(--mv-ink-secondary)">{texts.today.fullscreenDndShort}</div>
          <span data-testid="fullscreen-dnd" className="contents">
            <ToggleSwitch
              checked={fullscreenDnd}
              ariaLabel={texts.today.fullscreenDndShort}
              onChange={actions.setFullscreenDnd}
            />
          </span>
          <span aria-hidden="true" className="h-4 w-px bg-(--mv-border-strong)" />
          <button type="button" className="mv-btn-ghost h-7 px-2 text-[12px]" onClick={() => onSwitchTab('workouts')}>
            {texts.nav.workouts}
            <ArrowRight size={13} aria-hidden="true" />
          </button>
        </div>
      </div>
    </section>
  );
});
