// One reminder in the schedule: what it is, when it fires, how far today's
// goal has come, and the buttons to preview, edit, delete and switch it.
import { KindIcon, Play, SlidersHorizontal, ToggleSwitch, Trash2 } from '../../design';
import { exerciseKindInfo, postureLabel } from '../../exercise';
import { formatTrigger, localisedTaskCopy } from '../../format';
import { useLocale, useTexts } from '../../i18n';
import { LiveText } from '../../dashboard/liveScheduler';
import { statusOf, type SteadyStatus } from '../../dashboard/schedulerFeed';
import type { ReminderTask } from '../../ipc/records';
import { goalMet, progressBadgeText, taskClass } from './scheduleModel';

interface TaskRowProps {
  task: ReminderTask;
  status: SteadyStatus | undefined;
  onToggle: (on: boolean) => void;
  onPreview: () => void;
  onEdit: () => void;
  /** Only the user's own rules can be deleted. */
  onDelete?: (() => void) | undefined;
}

const iconButton =
  'flex h-8 w-8 items-center justify-center rounded-[8px] text-(--mv-ink-secondary) transition-colors hover:bg-(--mv-surface-hover) hover:text-(--mv-ink)';

export function TaskRow({ task, status, onToggle, onPreview, onEdit, onDelete }: TaskRowProps) {
  const texts = useTexts();
  const t = texts.reminders;
  const locale = useLocale();
  const copy = localisedTaskCopy(task, locale);
  const water = task.kind === 'hydration';
  const info = task.builtin ? exerciseKindInfo(task.kind) : undefined;
  const posture = info ? postureLabel(info.posture, locale) : undefined;
  const ownRule = taskClass(task) !== 'builtin';
  const training = task.custom_training;
  const mediaCount = training?.media_assets?.length ?? 0;
  const guidedSteps = training?.mode === 'guided' ? (training.phases?.length ?? 0) : 0;
  const progress = status ? progressBadgeText(status, t.goalPacedUnlimitedBadge) : undefined;
  const paused = status?.daily_state === 'goal_met_paused';

  return (
    <div className="flex items-center gap-3 px-4 py-3" data-testid="task-row" data-task-id={task.id}>
      <div
        className={`mv-icon-well ${water ? 'bg-(--mv-water-tint)! text-(--mv-water)!' : ''}`}
        data-testid="task-row-icon"
      >
        <KindIcon kind={task.kind} size={19} />
      </div>
      <div className="min-w-0 flex-1">
        <div className="flex flex-wrap items-center gap-1.5">
          <div className="mr-0.5 min-w-0 text-[13.5px] font-medium wrap-anywhere" data-testid="task-row-title">
            {copy.title}
          </div>
          {info && posture && (
            <span className={`mv-badge ${info.posture === 'seated_discreet' ? 'mv-badge-accent' : ''}`}>{posture}</span>
          )}
          <span className="mv-badge tabular-nums" data-testid="task-row-trigger">
            {formatTrigger(task.trigger, locale)}
          </span>
          {ownRule && mediaCount > 0 && <span className="mv-badge">{t.mediaCountBadge(mediaCount)}</span>}
          {ownRule && guidedSteps > 0 && (
            <span className="mv-badge" data-testid="task-row-guided">
              {t.guidedBadge(guidedSteps, training?.cycles || 1)}
            </span>
          )}
          {progress !== undefined && status && (
            <span
              className={`mv-badge tabular-nums ${goalMet(status) ? 'mv-badge-accent' : ''}`}
              data-testid="task-row-progress"
            >
              {progress}
            </span>
          )}
          {task.enabled &&
            status &&
            (paused ? (
              <span className="mv-badge mv-badge-accent" data-testid="task-row-next">
                <LiveText select={(s) => statusOf(s, task.id)?.next_fire_label ?? ''} />
              </span>
            ) : (
              <span className="font-mono text-[11px] text-(--mv-ink-muted) tabular-nums" data-testid="task-row-next">
                <LiveText select={(s) => statusOf(s, task.id)?.next_fire_label ?? ''} />
              </span>
            ))}
        </div>
        {copy.subtitle && (
          <p className="mt-0.5 truncate text-[12px] text-(--mv-ink-secondary)" title={copy.subtitle}>
            {copy.subtitle}
          </p>
        )}
      </div>
      <div className="flex shrink-0 items-center gap-0.5">
        <button
          type="button"
          className={iconButton}
          title={texts.common.preview}
          aria-label={`${texts.common.preview} · ${copy.title}`}
          data-testid="task-row-preview"
          onClick={onPreview}
        >
          <Play size={15} aria-hidden />
        </button>
        <button
          type="button"
          className={iconButton}
          title={texts.common.edit}
          aria-label={`${texts.common.edit} · ${copy.title}`}
          data-testid="task-row-edit"
          onClick={onEdit}
        >
          <SlidersHorizontal size={15} aria-hidden />
        </button>
        {onDelete && (
          <button
            type="button"
            className={`${iconButton} hover:text-(--mv-danger)`}
            title={texts.common.delete}
            aria-label={`${texts.common.delete} · ${copy.title}`}
            data-testid="task-row-delete"
            onClick={onDelete}
          >
            <Trash2 size={15} aria-hidden />
          </button>
        )}
        <span className="ml-2" data-testid="task-row-toggle">
          <ToggleSwitch checked={task.enabled} ariaLabel={copy.title} onChange={onToggle} />
        </span>
      </div>
    </div>
  );
}
