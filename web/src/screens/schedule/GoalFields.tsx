// The editor's daily goal: none, a quota of some unit, or paced check-ins.
import { useId } from 'react';
import { useLocale, useTexts } from '../../i18n';
import type { DailyGoalSpec, ReminderTask } from '../../ipc/records';
import { Segmented } from '../Segmented';
import { FieldLabel, NumberField, SectionTitle, SwitchRow } from './editorFields';
import {
  GOAL_UNIT_MAX_LENGTH,
  LIMITS,
  cappedCount,
  goalDefaults,
  parseQuickSteps,
  quickStepsText,
  withDefaultStep,
  type GoalMode,
} from './editorModel';

interface GoalFieldsProps {
  task: ReminderTask;
  update: (change: (task: ReminderTask) => ReminderTask) => void;
  stepsText: string;
  setStepsText: (text: string) => void;
}

type Quota = Extract<DailyGoalSpec, { mode: 'quota' }>;
type Paced = Extract<DailyGoalSpec, { mode: 'paced' }>;

export function GoalFields({ task, update, stepsText, setStepsText }: GoalFieldsProps) {
  const t = useTexts().reminders;
  const locale = useLocale();
  const ids = { target: useId(), unit: useId(), step: useId(), steps: useId(), count: useId() };
  const goal = task.daily_goal ?? null;
  const mode: GoalMode = goal?.mode ?? 'none';
  const interval = task.trigger.type === 'interval';

  // Changes go to the goal the working copy holds when they land, not to the
  // one this render saw.
  const changeQuota = (change: Partial<Omit<Quota, 'mode'>>) =>
    update((task) =>
      task.daily_goal?.mode === 'quota' ? { ...task, daily_goal: { ...task.daily_goal, ...change } } : task,
    );
  const changePaced = (change: Partial<Omit<Paced, 'mode'>>) =>
    update((task) =>
      task.daily_goal?.mode === 'paced' ? { ...task, daily_goal: { ...task.daily_goal, ...change } } : task,
    );
  const changeFlags = (change: Pick<Partial<Quota>, 'stop_when_met' | 'reset_timer_on_log'>) =>
    update((task) => (task.daily_goal ? { ...task, daily_goal: { ...task.daily_goal, ...change } } : task));
  const chooseMode = (next: GoalMode) => {
    const fresh = goalDefaults(task, next, locale);
    update((task) => ({ ...task, daily_goal: fresh }));
    setStepsText(fresh?.mode === 'quota' ? quickStepsText(fresh.quick_steps) : '');
  };

  const resetOnLog = (g: DailyGoalSpec) =>
    interval && (
      <SwitchRow
        label={t.goalResetTimerOnLogLabel}
        testId="editor-goal-reset-on-log"
        checked={g.reset_timer_on_log}
        onChange={(reset_timer_on_log) => changeFlags({ reset_timer_on_log })}
      />
    );

  const quotaFields = (q: Quota) => (
    <div className="flex flex-col gap-3">
      <div className="grid grid-cols-2 gap-3 sm:grid-cols-3">
        <div>
          <FieldLabel htmlFor={ids.target}>{t.goalTargetLabel}</FieldLabel>
          <NumberField
            id={ids.target}
            testId="editor-goal-target"
            className="w-full"
            value={q.target}
            {...LIMITS.goalAmount}
            onValue={(target) => changeQuota({ target })}
          />
        </div>
        <div>
          <FieldLabel htmlFor={ids.unit}>{t.goalUnitLabel}</FieldLabel>
          <input
            id={ids.unit}
            data-testid="editor-goal-unit"
            className="mv-input h-8 w-full px-2.5 text-[13px]"
            maxLength={GOAL_UNIT_MAX_LENGTH}
            placeholder={t.goalUnitPlaceholder}
            value={q.unit}
            onChange={(e) => changeQuota({ unit: e.target.value })}
          />
        </div>
        <div>
          <FieldLabel htmlFor={ids.step}>{t.goalStepLabel}</FieldLabel>
          <NumberField
            id={ids.step}
            testId="editor-goal-step"
            className="w-full"
            value={q.default_step}
            {...LIMITS.goalAmount}
            onValue={(step) => update((task) => withDefaultStep(task, step, stepsText))}
          />
        </div>
      </div>
      <div>
        <FieldLabel htmlFor={ids.steps}>{t.goalQuickStepsLabel}</FieldLabel>
        <input
          id={ids.steps}
          data-testid="editor-goal-quick-steps"
          className="mv-input h-8 w-full px-2.5 text-[13px]"
          placeholder="150, 200, 300"
          value={stepsText}
          onChange={(e) => {
            setStepsText(e.target.value);
            changeQuota({ quick_steps: parseQuickSteps(e.target.value, q.default_step) });
          }}
          onBlur={() => setStepsText(quickStepsText(q.quick_steps))}
        />
      </div>
      <SwitchRow
        label={t.goalStopWhenMetLabel}
        testId="editor-goal-stop-when-met"
        checked={q.stop_when_met}
        onChange={(stop_when_met) => changeFlags({ stop_when_met })}
      />
      {resetOnLog(q)}
    </div>
  );

  const pacedFields = (p: Paced) => {
    const capped = p.target_count != null;
    return (
      <div className="flex flex-col gap-3">
        <Segmented<'unlimited' | 'capped'>
          label={t.goalModePaced}
          testId="editor-goal-paced-kind"
          options={[
            { value: 'unlimited', label: t.goalPacedUnlimited },
            { value: 'capped', label: t.goalPacedCapped },
          ]}
          value={capped ? 'capped' : 'unlimited'}
          onChange={(kind) => changePaced({ target_count: kind === 'capped' ? cappedCount(task) : null })}
        />
        {capped && (
          <>
            <div>
              <FieldLabel htmlFor={ids.count}>{t.goalPacedCountLabel}</FieldLabel>
              <NumberField
                id={ids.count}
                testId="editor-goal-paced-count"
                value={p.target_count ?? 4}
                {...LIMITS.pacedCount}
                onValue={(target_count) => changePaced({ target_count })}
              />
            </div>
            <SwitchRow
              label={t.goalStopWhenMetLabel}
              testId="editor-goal-stop-when-met"
              checked={p.stop_when_met}
              onChange={(stop_when_met) => changeFlags({ stop_when_met })}
            />
          </>
        )}
        {resetOnLog(p)}
      </div>
    );
  };

  return (
    <section className="flex flex-col gap-3" data-testid="editor-goal">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <SectionTitle>{t.dailyGoalTitle}</SectionTitle>
        <Segmented<GoalMode>
          label={t.dailyGoalTitle}
          testId="editor-goal-mode"
          options={[
            { value: 'none', label: t.goalModeNone },
            { value: 'quota', label: t.goalModeQuota },
            { value: 'paced', label: t.goalModePaced },
          ]}
          value={mode}
          onChange={chooseMode}
        />
      </div>
      {goal?.mode === 'quota' && quotaFields(goal)}
      {goal?.mode === 'paced' && pacedFields(goal)}
    </section>
  );
}
