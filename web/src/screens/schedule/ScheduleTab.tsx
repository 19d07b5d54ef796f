// The schedule tab: what reminds the user and when. Care plans and habit
// presets switch groups of tasks at once; every task can be previewed,
// edited, switched, and the user's own rules deleted.
import { startTransition, useEffect, useState, type ReactNode } from 'react';
import { Check, KindIcon, Plus, PresetIcon } from '../../design';
import { CARE_PLANS, presetsFor, type CarePlan, type HabitPreset } from '../../exercise';
import { TextsProvider, useLocale, useTexts } from '../../i18n';
import type { ReminderTask } from '../../ipc/records';
import { Segmented } from '../Segmented';
import type { ScheduleTabProps } from '../tabProps';
import { useLiveScheduler } from '../../dashboard/liveScheduler';
import { findStatus, sameStatuses, steadyStatuses } from '../../dashboard/schedulerFeed';
import { newRuleTemplate } from './editorModel';
import { cadenceOf, hydrationTask, isPlanCurrent, isPresetOn, taskClass, zoneGroups } from './scheduleModel';
import { TaskEditor } from './TaskEditor';
import { TaskRow } from './TaskRow';
import { useScheduleActions, type ScheduleActions } from './useScheduleActions';
import { useTaskEditor } from './useTaskEditor';

export function ScheduleTab(props: ScheduleTabProps) {
  return (
    <TextsProvider locale={props.locale}>
      <ScheduleScreen {...props} />
    </TextsProvider>
  );
}

function ScheduleScreen({
  tasks,
  soundVolume,
  focusEditTaskId,
  focusEditSeq,
  onFocusEditHandled,
  onRefresh,
}: ScheduleTabProps) {
  const texts = useTexts();
  const t = texts.reminders;
  // The rows' times count down on their own; the screen renders again only
  // when a row's badges change.
  const statuses = useLiveScheduler(steadyStatuses, sameStatuses);
  const actions = useScheduleActions(tasks, onRefresh);
  const { clearPageError } = actions;
  const editor = useTaskEditor(() => {
    clearPageError();
    void onRefresh();
  });
  const { open: openEditor } = editor;

  // A request from the studio to edit one task; taken whether or not the
  // task is still there.
  useEffect(() => {
    if (focusEditTaskId === null) return;
    const task = tasks.find((x) => x.id === focusEditTaskId);
    if (task) {
      clearPageError();
      openEditor(task);
    }
    onFocusEditHandled();
    // The list is read when a request comes, not watched.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focusEditTaskId, focusEditSeq]);

  const allOwnRules = tasks.filter((task) => taskClass(task) !== 'builtin');
  const ownRules = useGrowingList(allOwnRules);
  const row = (task: ReminderTask, clearsError: boolean) => (
    <TaskRow
      key={task.id}
      task={task}
      status={findStatus(statuses, task.id)}
      onToggle={(on) => void actions.toggleTask(task, on)}
      onPreview={() => void actions.preview(task.id)}
      onEdit={() => {
        if (clearsError) actions.clearPageError();
        editor.open(task);
      }}
      onDelete={taskClass(task) === 'builtin' ? undefined : () => void actions.deleteTask(task.id)}
    />
  );

  return (
    <section className="flex flex-col gap-6" data-testid="schedule-tab">
      <header className="flex items-center justify-between gap-4">
        <h1 className="text-[22px] font-semibold tracking-tight">{texts.nav.reminders}</h1>
        <button
          type="button"
          className="mv-btn-primary h-9 px-3.5 text-[13px]"
          data-testid="schedule-new-rule"
          onClick={() => {
            actions.clearPageError();
            editor.open(newRuleTemplate());
          }}
        >
          <Plus size={16} aria-hidden />
          {t.newRule}
        </button>
      </header>

      {actions.pageError && (
        <div
          role="alert"
          data-testid="schedule-error"
          className="sticky top-3 z-20 rounded-[10px] border border-(--mv-warn-border) bg-(--mv-warn-tint) px-4 py-2.5 text-[12.5px] wrap-anywhere text-(--mv-warn) shadow-(--mv-shadow-card)"
        >
          {/* Sticky: a switch far down the page fails in view of the user. */}
          {t.saveFailed(actions.pageError)}
        </div>
      )}

      <CadenceBar tasks={tasks} />
      <CarePlans tasks={tasks} actions={actions} />
      <BuiltinTasks tasks={tasks} row={row} />
      <HabitPresets tasks={tasks} actions={actions} />

      <section className="flex flex-col gap-3" data-testid="schedule-custom">
        <h2 className="text-[15px] font-semibold">{t.customTitle}</h2>
        {ownRules === null ? null : ownRules.length === 0 ? (
          <div className="mv-card px-5 py-6 text-center text-[12.5px] text-(--mv-ink-muted)">{t.emptyCustom}</div>
        ) : (
          <div className="mv-card divide-y divide-(--mv-border)">{ownRules.map((task) => row(task, false))}</div>
        )}
      </section>

      <TaskEditor editor={editor} soundVolume={soundVolume} />
    </section>
  );
}

/** Rows added to the user's own rules per step while the tab opens. */
const RULES_PER_STEP = 40;

/**
 * The user's own rules come after the rest of the tab is on screen, a step of
 * rows at a time, each step a transition of its own: with hundreds of rules,
 * one render of everything held the page (and its answers to the
 * accessibility bus) for seconds. Once all have come, the list follows every
 * change at once. Null until the first step.
 */
function useGrowingList<T>(items: T[]): T[] | null {
  const [limit, setLimit] = useState(0);
  const complete = limit === Number.POSITIVE_INFINITY;
  useEffect(() => {
    if (complete) return;
    startTransition(() =>
      setLimit((n) => (n + RULES_PER_STEP >= items.length ? Number.POSITIVE_INFINITY : n + RULES_PER_STEP)),
    );
  }, [complete, limit, items.length]);
  if (limit === 0) return null;
  return complete ? items : items.slice(0, limit);
}

function CadenceBar({ tasks }: { tasks: readonly ReminderTask[] }) {
  const t = useTexts().reminders;
  const cadence = cadenceOf(tasks);
  if (cadence.enabled === 0) {
    return (
      <div
        className="mv-subtle flex items-center gap-2.5 px-4 py-3 text-[12.5px] text-(--mv-ink-muted)"
        data-testid="schedule-cadence"
        data-state="empty"
      >
        <span className="h-2 w-2 shrink-0 rounded-full bg-(--mv-ink-muted)" aria-hidden />
        {t.cadenceEmpty}
      </div>
    );
  }
  return (
    <div
      className={`flex flex-wrap items-center gap-2.5 px-4 py-3 text-[12.5px] ${
        cadence.dense ? 'rounded-[12px] border border-(--mv-warn-border) bg-(--mv-warn-tint)' : 'mv-card'
      }`}
      data-testid="schedule-cadence"
      data-state={cadence.dense ? 'dense' : 'balanced'}
    >
      <span
        className={`h-2 w-2 shrink-0 rounded-full ${cadence.dense ? 'bg-(--mv-warn)' : 'bg-(--mv-accent)'}`}
        aria-hidden
      />
      <div className="min-w-0 flex-1 tabular-nums">{t.cadenceSummary(cadence.enabled, cadence.perHour)}</div>
      {cadence.dense ? (
        <span className="mv-badge border-(--mv-warn-border)! bg-[rgba(122,84,25,0.10)]! text-(--mv-warn)!">
          {t.cadenceDense}
        </span>
      ) : (
        <span className="mv-badge mv-badge-accent">{t.cadenceBalanced}</span>
      )}
    </div>
  );
}

function CarePlans({ tasks, actions }: { tasks: readonly ReminderTask[]; actions: ScheduleActions }) {
  const t = useTexts().reminders;
  const locale = useLocale();
  const busy = actions.applyingPlan !== null;
  return (
    <section className="flex flex-col gap-3" data-testid="schedule-plans">
      <div>
        <h2 className="text-[15px] font-semibold">{t.carePlansTitle}</h2>
        <p className="mt-0.5 text-[12.5px] text-(--mv-ink-secondary)">{t.carePlansSub}</p>
      </div>
      <div className="grid gap-3 md:grid-cols-2">
        {CARE_PLANS.map((plan: CarePlan) => {
          const current = isPlanCurrent(plan, tasks);
          const water = plan.iconKind === 'hydration';
          return (
            <div
              key={plan.id}
              className={`mv-card flex flex-col gap-3 p-4 ${current ? 'border-(--mv-accent)!' : ''}`}
              data-testid="care-plan"
              data-plan-id={plan.id}
              data-current={current}
            >
              <div className="flex items-start gap-3">
                <div className={`mv-icon-well ${water ? 'bg-(--mv-water-tint)! text-(--mv-water)!' : ''}`}>
                  <KindIcon kind={plan.iconKind} size={19} />
                </div>
                <div className="min-w-0 flex-1">
                  <div className="flex flex-wrap items-center gap-1.5">
                    <div className="text-[13.5px] font-semibold" data-testid="care-plan-title">
                      {plan.title[locale]}
                    </div>
                    <span className="mv-badge">{plan.badge[locale]}</span>
                  </div>
                  <p className="mt-1 text-[12px] leading-relaxed text-(--mv-ink-secondary)">{plan.desc[locale]}</p>
                </div>
              </div>
              <div className="flex justify-end">
                {current ? (
                  <button
                    type="button"
                    className="mv-btn-secondary h-8 px-3 text-[12.5px]"
                    disabled
                    aria-label={`${t.currentPlan} · ${plan.title[locale]}`}
                  >
                    <Check size={14} aria-hidden />
                    {t.currentPlan}
                  </button>
                ) : (
                  <button
                    type="button"
                    className="mv-btn-primary h-8 px-3 text-[12.5px]"
                    disabled={busy}
                    aria-label={`${t.applyPlan} · ${plan.title[locale]}`}
                    data-testid="care-plan-apply"
                    onClick={() => void actions.applyPlan(plan)}
                  >
                    {t.applyPlan}
                  </button>
                )}
              </div>
            </div>
          );
        })}
      </div>
    </section>
  );
}

function GroupCard({
  title,
  sub,
  enabled,
  total,
  children,
  testId,
}: {
  title: string;
  sub: string;
  enabled: number;
  total: number;
  children: ReactNode;
  testId: string;
}) {
  return (
    <div className="mv-card overflow-hidden" data-testid={testId}>
      <div className="flex items-center justify-between gap-3 border-b border-(--mv-border) bg-(--mv-surface-subtle)/60 px-4 py-2.5">
        <div className="min-w-0">
          <div className="text-[13px] font-semibold">{title}</div>
          <div className="truncate text-[11.5px] text-(--mv-ink-muted)">{sub}</div>
        </div>
        <div
          className={`shrink-0 text-[12px] font-medium tabular-nums ${
            enabled > 0 ? 'text-(--mv-accent)' : 'text-(--mv-ink-muted)'
          }`}
          data-testid="group-count"
        >
          {`${enabled} / ${total}`}
        </div>
      </div>
      <div className="divide-y divide-(--mv-border)">{children}</div>
    </div>
  );
}

type BuiltinFilter = 'all' | 'enabled';

function BuiltinTasks({
  tasks,
  row,
}: {
  tasks: readonly ReminderTask[];
  row: (task: ReminderTask, clearsError: boolean) => ReactNode;
}) {
  const t = useTexts().reminders;
  const locale = useLocale();
  const [filter, setFilter] = useState<BuiltinFilter>('all');
  const enabledOnly = filter === 'enabled';
  const builtins = tasks.filter((task) => task.builtin);
  const enabledCount = builtins.filter((task) => task.enabled).length;
  const hydration = hydrationTask(tasks);
  const showHydration = hydration !== undefined && (!enabledOnly || hydration.enabled);

  return (
    <section className="flex flex-col gap-3" data-testid="schedule-builtin">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex items-baseline gap-2.5">
          <h2 className="text-[15px] font-semibold">{t.builtinTitle}</h2>
          <div className="text-[12px] text-(--mv-ink-muted) tabular-nums">
            {t.activeCount(enabledCount, builtins.length)}
          </div>
        </div>
        <Segmented<BuiltinFilter>
          label={t.builtinTitle}
          testId="schedule-filter"
          options={[
            { value: 'all', label: t.filterAll(builtins.length) },
            { value: 'enabled', label: t.filterEnabled(enabledCount) },
          ]}
          value={filter}
          onChange={setFilter}
        />
      </div>
      {showHydration && (
        <GroupCard
          testId="hydration-group"
          title={t.hydrationGroupTitle}
          sub={t.hydrationGroupSub}
          enabled={hydration.enabled ? 1 : 0}
          total={1}
        >
          {row(hydration, true)}
        </GroupCard>
      )}
      {zoneGroups(tasks, enabledOnly).map((group) => (
        <GroupCard
          key={group.zone.id}
          testId="zone-group"
          title={group.zone.title[locale]}
          sub={group.zone.symptomHint[locale]}
          enabled={group.enabled}
          total={group.total}
        >
          {group.shown.map((task) => row(task, true))}
        </GroupCard>
      ))}
    </section>
  );
}

function HabitPresets({ tasks, actions }: { tasks: readonly ReminderTask[]; actions: ScheduleActions }) {
  const texts = useTexts();
  const locale = useLocale();
  return (
    <section className="flex flex-col gap-3" data-testid="schedule-presets">
      <h2 className="text-[15px] font-semibold">{texts.reminders.presetsTitle}</h2>
      <div className="grid gap-3 md:grid-cols-2">
        {presetsFor(locale).map((preset: HabitPreset) => {
          const on = isPresetOn(preset, tasks);
          return (
            <div
              key={preset.presetId}
              className={`mv-card flex flex-col gap-3 p-4 ${on ? 'border-(--mv-accent)!' : ''}`}
              data-testid="habit-preset"
              data-preset-id={preset.presetId}
              data-on={on}
            >
              <div className="flex items-start gap-3">
                <div className="mv-icon-well">
                  <PresetIcon iconKey={preset.iconKey} size={19} />
                </div>
                <div className="min-w-0 flex-1">
                  <div className="flex flex-wrap items-center gap-1.5">
                    <div className="text-[13.5px] font-semibold">{preset.title}</div>
                    <span className="mv-badge">{preset.badge}</span>
                  </div>
                  <p className="mt-1 text-[12px] leading-relaxed text-(--mv-ink-secondary)">{preset.subtitle}</p>
                </div>
              </div>
              <div className="flex items-center justify-between gap-3 border-t border-(--mv-border) pt-3">
                <div className="text-[12px] text-(--mv-ink-muted) tabular-nums">{preset.scheduleSummary}</div>
                <button
                  type="button"
                  className={`${on ? 'mv-btn-secondary' : 'mv-btn-primary'} h-8 px-3 text-[12.5px]`}
                  aria-label={`${on ? texts.common.enabled : texts.common.enable} · ${preset.title}`}
                  aria-pressed={on}
                  data-testid="habit-preset-toggle"
                  onClick={() => void actions.togglePreset(preset)}
                >
                  {on ? <Check size={14} aria-hidden /> : <Plus size={14} aria-hidden />}
                  {on ? texts.common.enabled : texts.common.enable}
                </button>
              </div>
            </div>
          );
        })}
      </div>
    </section>
  );
}
