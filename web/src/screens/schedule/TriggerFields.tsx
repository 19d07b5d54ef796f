// The editor's trigger: the type choice and the fields of each type.
import { useId } from 'react';
import { ToggleSwitch } from '../../design';
import { WEEKDAY_LABELS } from '../../exercise';
import { useLocale, useTexts } from '../../i18n';
import type { ReminderTask, TriggerConfig } from '../../ipc/records';
import { Segmented } from '../Segmented';
import { FieldLabel, NumberField, SectionTitle } from './editorFields';
import { LIMITS, withTimeAdded, withTriggerType, withWeekdayToggled, type TriggerType } from './editorModel';

interface TriggerFieldsProps {
  task: ReminderTask;
  update: (change: (task: ReminderTask) => ReminderTask) => void;
  timeToAdd: string;
  setTimeToAdd: (time: string) => void;
}

export function TriggerFields({ task, update, timeToAdd, setTimeToAdd }: TriggerFieldsProps) {
  const texts = useTexts();
  const t = texts.reminders;
  const locale = useLocale();
  const ids = { every: useId(), countdown: useId(), time: useId() };
  const trigger = task.trigger;
  const setTrigger = (next: TriggerConfig) => update((task) => ({ ...task, trigger: next }));

  return (
    <section className="flex flex-col gap-3" data-testid="editor-trigger">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <SectionTitle>{t.scheduleType}</SectionTitle>
        <Segmented<TriggerType>
          label={t.scheduleType}
          testId="editor-trigger-type"
          options={[
            { value: 'interval', label: t.typeInterval },
            { value: 'fixed_time', label: t.typeFixed },
            { value: 'countdown', label: t.typeCountdown },
          ]}
          value={trigger.type}
          onChange={(type) => update((task) => withTriggerType(task, type))}
        />
      </div>

      {trigger.type === 'interval' && (
        <div className="flex flex-wrap items-end justify-between gap-4">
          <div>
            <FieldLabel htmlFor={ids.every}>{t.everyMinutes}</FieldLabel>
            <NumberField
              id={ids.every}
              testId="editor-every-minutes"
              value={trigger.every_minutes}
              {...LIMITS.everyMinutes}
              zeroIsOne
              onValue={(every_minutes) => setTrigger({ ...trigger, every_minutes })}
            />
          </div>
          <div className="flex items-center gap-3 pb-1">
            <span className="text-[12.5px] text-(--mv-ink-secondary)">{t.idleReset}</span>
            <ToggleSwitch
              checked={trigger.reset_on_idle}
              ariaLabel={t.idleReset}
              onChange={(reset_on_idle) => setTrigger({ ...trigger, reset_on_idle })}
            />
          </div>
        </div>
      )}

      {trigger.type === 'fixed_time' && (
        <div className="flex flex-col gap-3">
          <div>
            <FieldLabel>{t.fixedTimes}</FieldLabel>
            <div className="flex flex-wrap items-center gap-1.5" data-testid="editor-times">
              {trigger.times.map((time) => (
                <span key={time} className="mv-badge mv-badge-accent tabular-nums" data-testid="editor-time-chip">
                  {time}
                  <button
                    type="button"
                    className="ml-0.5 rounded px-0.5 hover:bg-(--mv-accent)/10"
                    aria-label={`${texts.common.delete} ${time}`}
                    onClick={() => setTrigger({ ...trigger, times: trigger.times.filter((x) => x !== time) })}
                  >
                    ×
                  </button>
                </span>
              ))}
            </div>
          </div>
          <div className="flex items-center gap-2">
            <input
              id={ids.time}
              type="time"
              aria-label={t.fixedTimes}
              data-testid="editor-time-to-add"
              className="mv-input h-8 px-2.5 text-[13px] tabular-nums"
              value={timeToAdd}
              onChange={(e) => setTimeToAdd(e.target.value)}
            />
            <button
              type="button"
              className="mv-btn-secondary h-8 px-3 text-[12.5px]"
              data-testid="editor-add-time"
              onClick={() => setTrigger({ ...trigger, times: withTimeAdded(trigger.times, timeToAdd) })}
            >
              {`+ ${t.addTime}`}
            </button>
          </div>
          <div>
            <FieldLabel>{t.weekdays}</FieldLabel>
            <div className="flex gap-1.5" role="group" aria-label={t.weekdays} data-testid="editor-weekdays">
              {WEEKDAY_LABELS(locale).map((day) => {
                const chosen = trigger.weekdays.includes(day.day);
                return (
                  <button
                    key={day.day}
                    type="button"
                    aria-label={day.full}
                    aria-pressed={chosen}
                    data-day={day.day}
                    className={`h-8 w-8 rounded-[8px] border text-[12px] font-medium transition-colors ${
                      chosen
                        ? 'border-(--mv-accent) bg-(--mv-accent) text-(--mv-accent-fg)'
                        : 'border-(--mv-border-strong) bg-(--mv-surface) text-(--mv-ink-secondary) hover:bg-(--mv-surface-subtle)'
                    }`}
                    onClick={() => setTrigger({ ...trigger, weekdays: withWeekdayToggled(trigger.weekdays, day.day) })}
                  >
                    {day.short}
                  </button>
                );
              })}
            </div>
          </div>
        </div>
      )}

      {trigger.type === 'countdown' && (
        <div>
          <FieldLabel htmlFor={ids.countdown}>{t.countdownMinutes}</FieldLabel>
          <NumberField
            id={ids.countdown}
            testId="editor-countdown-minutes"
            value={trigger.duration_minutes}
            {...LIMITS.countdownMinutes}
            zeroIsOne
            onValue={(duration_minutes) => setTrigger({ ...trigger, duration_minutes })}
          />
        </div>
      )}
    </section>
  );
}
