// The guide of the kind on show: why it matters, how to do it, what to
// watch, and the kind's built-in reminder with its switch.
import { KindIcon, SlidersHorizontal, ToggleSwitch } from '../../design';
import { exerciseKindInfo, postureLabel, type ExerciseKind, type WorkoutGuide } from '../../exercise';
import { formatTrigger, localisedTaskCopy } from '../../format';
import { useLocale, useTexts } from '../../i18n';
import type { StudioTask } from './useStudioTask';

interface GuideCardProps {
  guide: WorkoutGuide | null;
  kind: ExerciseKind;
  studio: StudioTask;
  onOpenInEditor: (taskId: string) => void;
}

export function GuideCard({ guide, kind, studio, onOpenInEditor }: GuideCardProps) {
  const t = useTexts().workouts;
  const locale = useLocale();
  const info = exerciseKindInfo(kind);
  const posture = info ? postureLabel(info.posture, locale) : undefined;
  const task = studio.task;
  if (!guide) return null;
  const trigger = task ? formatTrigger(task.trigger, locale) : '';

  return (
    <div className="mv-card flex h-full flex-col gap-4 p-5" data-testid="studio-guide">
      <div className="flex items-start gap-3">
        <div className="mv-icon-well">
          <KindIcon kind={kind} size={19} />
        </div>
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-1.5">
            <h2 className="text-[16px] font-semibold" data-testid="studio-guide-name">
              {guide.name}
            </h2>
            {posture && (
              <span className={`mv-badge ${info?.posture === 'seated_discreet' ? 'mv-badge-accent' : ''}`}>
                {posture}
              </span>
            )}
          </div>
          <p className="mt-0.5 text-[12.5px] text-(--mv-ink-secondary)">{guide.tagline}</p>
        </div>
      </div>

      {task && (
        <div className="mv-subtle flex items-center gap-3 px-3 py-2.5" data-testid="studio-reminder">
          <span
            className={`h-2 w-2 shrink-0 rounded-full ${task.enabled ? 'bg-(--mv-accent)' : 'bg-(--mv-ink-muted)'}`}
            aria-hidden
          />
          <div className="min-w-0 flex-1 text-[12.5px]">
            <span className="font-medium">{t.scheduleGuardLabel}</span>
            <span className="text-(--mv-ink-secondary)">
              {' · '}
              {task.enabled ? t.scheduleGuardOn(trigger) : t.scheduleGuardOff(trigger)}
            </span>
          </div>
          <button
            type="button"
            className="mv-btn-ghost h-7 shrink-0 px-2 text-[12px]"
            data-testid="studio-edit-in-schedule"
            aria-label={`${t.editInSchedule} · ${localisedTaskCopy(task, locale).title}`}
            onClick={() => onOpenInEditor(task.id)}
          >
            <SlidersHorizontal size={13} aria-hidden />
            {t.editInSchedule}
          </button>
          <ToggleSwitch
            checked={task.enabled}
            ariaLabel={guide.name}
            onChange={(enabled) => void studio.save((current) => ({ ...current, enabled }))}
          />
        </div>
      )}

      <p className="text-[12.5px] leading-relaxed text-(--mv-ink)">{guide.whyItMatters}</p>

      <div>
        <h3 className="mb-1.5 text-[12.5px] font-semibold">{t.formKeyPoints}</h3>
        <ol className="flex flex-col gap-1.5">
          {guide.howToSteps.map((step, i) => (
            <li key={i} className="flex gap-2 text-[12.5px] leading-relaxed text-(--mv-ink-secondary)">
              <span className="flex h-5 w-5 shrink-0 items-center justify-center rounded-full bg-(--mv-accent-tint) text-[10.5px] font-semibold text-(--mv-accent) tabular-nums">
                {i + 1}
              </span>
              <span>{step}</span>
            </li>
          ))}
        </ol>
      </div>

      {guide.cautions.length > 0 && (
        <div className="rounded-[10px] border border-(--mv-warn-border) bg-(--mv-warn-tint) px-3.5 py-2.5 text-(--mv-warn)">
          <div className="text-[12px] font-semibold">{t.cautionsTitle}</div>
          <ul className="mt-1 flex list-disc flex-col gap-0.5 pl-4 text-[12px] leading-relaxed">
            {guide.cautions.map((caution, i) => (
              <li key={i}>{caution}</li>
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}
