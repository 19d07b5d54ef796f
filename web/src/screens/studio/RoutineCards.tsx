// The kind's routines: start one now, make one the reminder's default, and
// tune the custom pelvic-floor rhythm.
import { useId, useState } from 'react';
import { Check, Play } from '../../design';
import { CUSTOM_RHYTHM_ROUTINE_ID, type WorkoutGuide } from '../../exercise';
import { useTexts } from '../../i18n';
import {
  RHYTHM_FIELDS,
  RHYTHM_MAX,
  isDefaultRoutine,
  rhythmMin,
  rhythmOf,
  rhythmSummary,
  rhythmValue,
  withRhythmField,
  type RhythmField,
} from './studioModel';
import type { StudioTask } from './useStudioTask';

export function RoutineCards({ guide, studio }: { guide: WorkoutGuide; studio: StudioTask }) {
  const texts = useTexts();
  const task = studio.task;
  return (
    <section className="flex flex-col gap-3" data-testid="studio-routines">
      <h2 className="text-[15px] font-semibold">{texts.workouts.modesTitle}</h2>
      <div className="grid gap-3 md:grid-cols-2">
        {guide.modes.map((routine, i) => {
          const isDefault = isDefaultRoutine(routine, i, task);
          const custom = routine.id === CUSTOM_RHYTHM_ROUTINE_ID;
          return (
            <div
              key={routine.id}
              className={`mv-card flex flex-col gap-3 p-4 ${isDefault ? 'border-(--mv-accent)!' : ''}`}
              data-testid="studio-routine"
              data-routine={routine.id}
              data-default={isDefault}
            >
              <div>
                <div className="flex flex-wrap items-center gap-1.5">
                  <h3 className="text-[13.5px] font-semibold">{routine.name}</h3>
                  {isDefault && (
                    <span className="mv-badge mv-badge-accent">
                      <Check size={12} aria-hidden />
                      {texts.common.defaultBadge}
                    </span>
                  )}
                </div>
                <p
                  className="mt-0.5 text-[12px] text-(--mv-ink-secondary) tabular-nums"
                  data-testid="studio-routine-summary"
                >
                  {custom ? rhythmSummary(rhythmOf(task)) : routine.summary}
                </p>
              </div>
              {custom && <RhythmFields studio={studio} />}
              <div className="mt-auto flex justify-end gap-2">
                {!isDefault && (
                  <button
                    type="button"
                    className="mv-btn-secondary h-8 px-3 text-[12.5px]"
                    aria-label={`${texts.common.setDefault} · ${routine.name}`}
                    data-testid="studio-set-default"
                    onClick={() => void studio.save((t) => ({ ...t, selected_mode_id: routine.id }))}
                  >
                    {texts.common.setDefault}
                  </button>
                )}
                <button
                  type="button"
                  className="mv-btn-primary h-8 px-3 text-[12.5px]"
                  aria-label={`${texts.common.start} · ${routine.name}`}
                  data-testid="studio-start"
                  onClick={() => void studio.start(routine.id)}
                >
                  <Play size={13} aria-hidden />
                  {texts.common.start}
                </button>
              </div>
            </div>
          );
        })}
      </div>
    </section>
  );
}

function RhythmFields({ studio }: { studio: StudioTask }) {
  const t = useTexts().workouts;
  const labels: Record<RhythmField, string> = {
    contract_secs: t.contract,
    hold_secs: t.hold,
    relax_secs: t.relax,
    cycles: t.cycles,
  };
  return (
    <div className="grid grid-cols-4 gap-2" data-testid="studio-rhythm">
      {RHYTHM_FIELDS.map((field) => (
        <RhythmField key={field} field={field} label={labels[field]} studio={studio} />
      ))}
    </div>
  );
}

/**
 * One rhythm field. Each change is stored at once, cut to a whole number in
 * range; while the field has focus it keeps what was typed (an emptied field
 * stays empty), afterwards it shows what is stored.
 */
function RhythmField({ field, label, studio }: { field: RhythmField; label: string; studio: StudioTask }) {
  const id = useId();
  const [draft, setDraft] = useState<string | null>(null);
  const stored = rhythmOf(studio.task)[field];
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-[11px] text-(--mv-ink-secondary)">
        {label}
      </label>
      <input
        id={id}
        type="number"
        inputMode="numeric"
        min={rhythmMin(field)}
        max={RHYTHM_MAX}
        step={1}
        data-testid={`studio-rhythm-${field}`}
        className="mv-input h-8 w-full px-2 text-[13px] tabular-nums"
        value={draft ?? String(stored)}
        onChange={(e) => {
          const text = e.target.value;
          setDraft(text);
          const value = rhythmValue(field, text);
          void studio.save((task) =>
            rhythmOf(task)[field] === value && task.selected_mode_id === CUSTOM_RHYTHM_ROUTINE_ID
              ? task
              : withRhythmField(task, field, value),
          );
        }}
        onBlur={() => setDraft(null)}
      />
    </div>
  );
}
