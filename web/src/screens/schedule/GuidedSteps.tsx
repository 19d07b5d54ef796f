// A custom rule's guided timer: the switch, the cycles and one box per step.
import { useId } from 'react';
import { Plus, ToggleSwitch, Trash2 } from '../../design';
import { CUE_IDS } from '../../exercise/stage';
import { useTexts } from '../../i18n';
import type { CustomTrainingPhase, ReminderTask } from '../../ipc/records';
import { NumberField, useMediaKindName } from './editorFields';
import {
  LIMITS,
  trainingOf,
  withCycles,
  withGuided,
  withStepAdded,
  withStepChanged,
  withStepRemoved,
} from './editorModel';

interface GuidedStepsProps {
  task: ReminderTask;
  update: (change: (task: ReminderTask) => ReminderTask) => void;
}

export function GuidedSteps({ task, update }: GuidedStepsProps) {
  const t = useTexts().reminders;
  const cyclesId = useId();
  const training = trainingOf(task);
  const guided = training.mode === 'guided';

  return (
    <div className="flex flex-col gap-3" data-testid="editor-guided">
      <div className="flex items-center justify-between gap-4">
        <div className="text-[12.5px] font-medium">{t.guidedToggleLabel}</div>
        <ToggleSwitch
          checked={guided}
          ariaLabel={t.guidedToggleLabel}
          onChange={(on) =>
            update((task) => withGuided(task, on, Date.now(), task.title.trim() || t.guidedStepLabelPlaceholder(1)))
          }
        />
      </div>
      {guided && (
        <>
          <div className="flex items-center justify-between gap-3">
            <div className="flex items-center gap-2">
              <label htmlFor={cyclesId} className="text-[12px] text-(--mv-ink-secondary)">
                {t.guidedCyclesLabel}
              </label>
              <NumberField
                id={cyclesId}
                testId="editor-guided-cycles"
                className="w-20"
                value={training.cycles}
                {...LIMITS.cycles}
                onValue={(cycles) => update((task) => withCycles(task, cycles))}
              />
            </div>
            <button
              type="button"
              className="mv-btn-secondary h-8 px-3 text-[12.5px]"
              data-testid="editor-guided-add-step"
              onClick={() => update((task) => withStepAdded(task, Date.now(), t.guidedStepLabelPlaceholder))}
            >
              <Plus size={14} aria-hidden />
              {t.guidedAddStep}
            </button>
          </div>
          <ol className="flex flex-col gap-2">
            {training.phases.map((step, i) => (
              <StepBox
                key={step.id}
                step={step}
                number={i + 1}
                removable={training.phases.length >= 2}
                task={task}
                update={update}
              />
            ))}
          </ol>
        </>
      )}
    </div>
  );
}

interface StepBoxProps {
  step: CustomTrainingPhase;
  number: number;
  removable: boolean;
  task: ReminderTask;
  update: GuidedStepsProps['update'];
}

function StepBox({ step, number, removable, task, update }: StepBoxProps) {
  const texts = useTexts();
  const t = texts.reminders;
  const kindName = useMediaKindName();
  const ids = { label: useId(), secs: useId(), cue: useId(), hint: useId(), media: useId() };
  const assets = trainingOf(task).media_assets;
  const change = (c: Partial<Omit<CustomTrainingPhase, 'id'>>) => update((task) => withStepChanged(task, step.id, c));
  const cueNames: Record<string, string> = {
    focus: t.cueFocus,
    contract: t.cueContract,
    hold: t.cueHold,
    relax: t.cueRelax,
  };
  const placeholder = t.guidedStepLabelPlaceholder(number);

  return (
    <li className="mv-subtle flex flex-col gap-2 p-2.5" data-testid="editor-step">
      <div className="flex items-center gap-2">
        <span className="flex h-6 w-6 shrink-0 items-center justify-center rounded-full bg-(--mv-accent-tint) text-[11px] font-semibold text-(--mv-accent) tabular-nums">
          {number}
        </span>
        <input
          id={ids.label}
          aria-label={placeholder}
          data-testid="editor-step-label"
          className="mv-input h-8 min-w-0 flex-1 px-2.5 text-[13px]"
          placeholder={placeholder}
          value={step.label}
          onChange={(e) => change({ label: e.target.value })}
        />
        <NumberField
          id={ids.secs}
          testId="editor-step-secs"
          className="w-16"
          ariaLabel={`${placeholder} · ${texts.common.secs}`}
          value={step.duration_secs}
          {...LIMITS.stepSecs}
          onValue={(duration_secs) => change({ duration_secs })}
        />
        <div className="text-[12px] text-(--mv-ink-muted)">{texts.common.secs}</div>
        <select
          id={ids.cue}
          aria-label={`${placeholder} · ${t.guidedStepCueLabel}`}
          data-testid="editor-step-cue"
          className="mv-input h-8 px-1.5 text-[12.5px]"
          value={step.cue}
          onChange={(e) => change({ cue: e.target.value })}
        >
          {['focus', ...CUE_IDS.filter((c) => c !== 'focus')].map((cue) => (
            <option key={cue} value={cue}>
              {cueNames[cue]}
            </option>
          ))}
        </select>
        {removable && (
          <button
            type="button"
            className="flex h-7 w-7 shrink-0 items-center justify-center rounded-[6px] text-(--mv-danger) hover:bg-(--mv-surface-hover)"
            aria-label={`${texts.common.delete} ${placeholder}`}
            data-testid="editor-step-remove"
            onClick={() => update((task) => withStepRemoved(task, step.id))}
          >
            <Trash2 size={14} aria-hidden />
          </button>
        )}
      </div>
      <input
        id={ids.hint}
        aria-label={`${placeholder} · ${t.guidedStepHintPlaceholder}`}
        data-testid="editor-step-hint"
        className="mv-input h-8 w-full px-2.5 text-[12.5px]"
        placeholder={t.guidedStepHintPlaceholder}
        value={step.hint}
        onChange={(e) => change({ hint: e.target.value })}
      />
      {assets.length >= 2 && (
        <select
          id={ids.media}
          aria-label={`${placeholder} · ${t.guidedStepMediaLabel}`}
          data-testid="editor-step-media"
          className="mv-input h-8 w-full px-1.5 text-[12.5px]"
          value={step.media_id ?? ''}
          onChange={(e) => change({ media_id: e.target.value === '' ? null : e.target.value })}
        >
          <option value="">{t.guidedStepMediaPrimary}</option>
          {assets.map((asset, i) => (
            <option key={asset.id} value={asset.id}>
              {t.guidedStepMediaIndex(i + 1, kindName(asset))}
            </option>
          ))}
        </select>
      )}
    </li>
  );
}
