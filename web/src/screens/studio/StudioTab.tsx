// The studio tab: the exercise library by body zone or by discretion, a
// silent looping preview of each routine, its guide, and the kind's built-in
// reminder: switched, given its default routine, its custom rhythm tuned,
// or opened in the schedule's editor.
import { useEffect, useMemo, useState } from 'react';
import { zoneOfKind, type BodyZoneId, type ExerciseKind } from '../../exercise';
import { guideWithVisuals } from '../../exercise/stage';
import { TextsProvider, useLocale, useTexts } from '../../i18n';
import { Segmented } from '../Segmented';
import type { StudioTabProps } from '../tabProps';
import { GuideCard } from './GuideCard';
import { KindChips, ZoneCards } from './ZoneCards';
import { RoutineCards } from './RoutineCards';
import { StageCard } from './StageCard';
import { DEFAULT_KIND, DISCREET_KINDS, chipKinds, exerciseKindOf, shownRoutine } from './studioModel';
import { usePreviewLoop } from './usePreviewLoop';
import { useStudioTask } from './useStudioTask';

export function StudioTab(props: StudioTabProps) {
  return (
    <TextsProvider locale={props.locale}>
      <StudioScreen {...props} />
    </TextsProvider>
  );
}

interface Selection {
  kind: ExerciseKind;
  zone: BodyZoneId;
  discreet: boolean;
  /** A routine picked for the preview; none shows the reminder's own. */
  previewed: string | null;
}

function selectionOf(kind: ExerciseKind, discreet = false): Selection {
  return { kind, zone: zoneOfKind(kind).id, discreet, previewed: null };
}

function StudioScreen({
  tasks,
  focusKind,
  focusKindSeq,
  onFocusKindHandled,
  onRefresh,
  onOpenInEditor,
}: StudioTabProps) {
  const texts = useTexts();
  const locale = useLocale();
  const [sel, setSel] = useState<Selection>(() => selectionOf(exerciseKindOf(focusKind) ?? DEFAULT_KIND));
  const [privacy, setPrivacy] = useState(false);

  // A request from elsewhere to show a kind; taken whether or not the
  // studio can show it.
  useEffect(() => {
    if (focusKind === null) return;
    const kind = exerciseKindOf(focusKind);
    // eslint-disable-next-line react-hooks/set-state-in-effect -- a request is an event from outside
    if (kind) setSel(selectionOf(kind));
    onFocusKindHandled();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focusKind, focusKindSeq]);

  const selectKind = (kind: ExerciseKind, zone = sel.zone) =>
    setSel((s) => ({ ...s, kind, zone, previewed: s.kind === kind ? s.previewed : null }));

  const guide = useMemo(() => guideWithVisuals(sel.kind, locale), [sel.kind, locale]);
  const studio = useStudioTask(tasks, sel.kind, onRefresh);
  const routine = shownRoutine(guide, sel.previewed, studio.task);
  const phases = routine?.phases ?? NO_PHASES;
  const preview = usePreviewLoop(`${sel.kind}:${routine?.id ?? ''}`, phases);

  return (
    <section className="flex flex-col gap-5" data-testid="studio-tab">
      <header className="flex flex-wrap items-center justify-between gap-4">
        <h1 className="text-[22px] font-semibold tracking-tight">{texts.nav.workouts}</h1>
        <Segmented<'zones' | 'discreet'>
          label={texts.nav.workouts}
          testId="studio-filter"
          options={[
            { value: 'zones', label: texts.workouts.filterAllZones },
            { value: 'discreet', label: texts.workouts.filterDiscreetOnly(DISCREET_KINDS.length) },
          ]}
          value={sel.discreet ? 'discreet' : 'zones'}
          onChange={(v) => {
            if (v === 'discreet') {
              const keep = DISCREET_KINDS.some((row) => row.kind === sel.kind);
              const kind = keep ? sel.kind : (DISCREET_KINDS[0]?.kind ?? sel.kind);
              setSel((s) => ({ ...s, discreet: true, kind, previewed: keep ? s.previewed : null }));
            } else {
              setSel((s) => ({ ...s, discreet: false, zone: zoneOfKind(s.kind).id }));
            }
          }}
        />
      </header>

      {sel.discreet ? (
        <div className="rounded-[12px] border border-(--mv-accent-border) bg-(--mv-accent-tint) px-4 py-3 text-(--mv-accent)">
          <div className="text-[13px] font-semibold">{texts.workouts.discreetBannerTitle}</div>
          <div className="mt-0.5 text-[12px] opacity-85">{texts.workouts.discreetBannerSub}</div>
        </div>
      ) : (
        <ZoneCards
          tasks={tasks}
          selectedZone={sel.zone}
          onSelect={(zoneId) => {
            const kinds = chipKinds(false, zoneId);
            const inZone = kinds.some((row) => row.kind === sel.kind);
            setSel((s) => ({
              ...s,
              discreet: false,
              zone: zoneId,
              kind: inZone ? s.kind : (kinds[0]?.kind ?? s.kind),
              previewed: inZone ? s.previewed : null,
            }));
          }}
        />
      )}

      <KindChips
        tasks={tasks}
        kinds={chipKinds(sel.discreet, sel.zone)}
        selected={sel.kind}
        onSelect={(kind) => selectKind(kind, sel.discreet ? sel.zone : zoneOfKind(kind).id)}
      />

      <div className="grid gap-4 md:grid-cols-5">
        <div className="md:col-span-2">
          <StageCard
            kind={sel.kind}
            guide={guide}
            routine={routine}
            phaseIndex={preview.phase}
            progress={preview.progress}
            privacy={privacy}
            onPrivacy={() => setPrivacy((p) => !p)}
            onPreviewRoutine={(id) => {
              setSel((s) => ({ ...s, previewed: id }));
              preview.restart();
            }}
          />
        </div>
        <div className="md:col-span-3">
          <GuideCard guide={guide} kind={sel.kind} studio={studio} onOpenInEditor={onOpenInEditor} />
        </div>
      </div>

      {guide && <RoutineCards guide={guide} studio={studio} />}
    </section>
  );
}

const NO_PHASES: readonly never[] = [];
