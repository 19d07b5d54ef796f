// The enabled reminders in list order with their next time, goal progress
// and quick actions.

import { memo } from 'react';
import { LiveText } from '../../dashboard/liveScheduler';
import { findStatus, type SteadyStatus } from '../../dashboard/schedulerFeed';
import { ArrowRight, KindIcon } from '../../design';
import { formatTrigger, localisedTaskCopy } from '../../format';
import { useLocale, useTexts } from '../../i18n';
import type { ReminderTask } from '../../ipc/records';
import type { OverviewTabProps } from '../tabProps';
import { goalBadge, nextFireLabel, quickLogLabel } from './overviewModel';
import type { OverviewActions } from './overviewActions';

interface ActiveQueueProps {
  tasks: readonly ReminderTask[];
  /** The rows' statuses without their times, which are live texts. */
  statuses: readonly SteadyStatus[];
  actions: OverviewActions;
  onSwitchTab: OverviewTabProps['onSwitchTab'];
}

export function ActiveQueue({ tasks, statuses, actions, onSwitchTab }: ActiveQueueProps) {
  const texts = useTexts();
  return (
    <section className="flex flex-col gap-3" data-testid="active-queue">
      <div className="flex items-center justify-between gap-2">
        <h2 className="text-[15px] font-semibold">{texts.today.activeQueue}</h2>
        <button type="button" className="mv-btn-ghost h-7 px-2 text-[12px]" onClick={() => onSwitchTab('reminders')}>
          {texts.today.allRules}
          <ArrowRight size={13} aria-hidden="true" />
        </button>
      </div>
      {tasks.length === 0 ? (
        <p className="mv-card px-5 py-6 text-center text-[13px] text-(--mv-ink-muted)" data-testid="queue-empty">
          {texts.today.noActiveRules}
        </p>
      ) : (
        <ul className="mv-card flex flex-col divide-y divide-(--mv-border)">
          {tasks.map((task) => (
            <QueueRow key={task.id} task={task} status={findStatus(statuses, task.id)} actions={actions} />
          ))}
        </ul>
      )}
    </section>
  );
}

interface QueueRowProps {
  task: ReminderTask;
  status: SteadyStatus | undefined;
  actions: OverviewActions;
}

const QueueRow = memo(function QueueRow({ task, status, actions }: QueueRowProps) {
  const texts = useTexts();
  const locale = useLocale();
  const copy = localisedTaskCopy(task, locale);
  const badge = status ? goalBadge(status, texts) : null;
  const snoozed = status?.snoozed ?? false;
  const dailyState = status?.daily_state ?? null;
  const quickLog = quickLogLabel(task);
  return (
    <li className="flex items-center gap-3 px-4 py-3" data-testid="queue-row" data-task={task.id}>
      <span className="mv-icon-well" style={{ width: 32, height: 32, borderRadius: 8 }}>
        <KindIcon kind={task.kind} size={17} />
      </span>
      <div className="flex min-w-0 flex-1 flex-col gap-0.5">
        <div className="flex min-w-0 flex-wrap items-center gap-1.5">
          <div className="truncate text-[13px] font-medium">{copy.title}</div>
          {badge && (
            <span
              className={`mv-badge tabular-nums ${badge.met ? 'mv-badge-accent' : ''}`}
              data-testid="goal-badge"
              data-met={badge.met}
            >
              {badge.text}
            </span>
          )}
          {snoozed && (
            <span
              className="mv-badge"
              style={{
                background: 'var(--mv-warn-tint)',
                color: 'var(--mv-warn)',
                borderColor: 'var(--mv-warn-border)',
              }}
            >
              {texts.common.snoozed}
            </span>
          )}
        </div>
        <div className="truncate text-[11.5px] text-(--mv-ink-muted) tabular-nums">
          {formatTrigger(task.trigger, locale)}
        </div>
      </div>
      <div className="flex shrink-0 items-center gap-2">
        {dailyState === 'goal_met_paused' ? (
          <span className="mv-badge mv-badge-accent tabular-nums" data-testid="next-fire">
            <LiveText select={(s) => nextFireLabel(s, task.id)} />
          </span>
        ) : (
          <span
            className="rounded-[6px] bg-(--mv-surface-subtle) px-2 py-0.5 font-mono text-[11.5px] text-(--mv-ink-secondary)"
            data-testid="next-fire"
          >
            <LiveText select={(s) => nextFireLabel(s, task.id)} />
          </span>
        )}
        {quickLog && (
          <button
            type="button"
            className="mv-btn-secondary h-7 px-2.5 text-[12px] tabular-nums"
            aria-label={`${quickLog} · ${copy.title}`}
            onClick={() => actions.logProgress(task.id, null)}
          >
            {quickLog}
          </button>
        )}
        <button
          type="button"
          className="mv-btn-ghost h-7 px-2.5 text-[12px]"
          aria-label={`${texts.common.preview} · ${copy.title}`}
          onClick={() => actions.startNow(task.id)}
        >
          {texts.common.preview}
        </button>
      </div>
    </li>
  );
});
