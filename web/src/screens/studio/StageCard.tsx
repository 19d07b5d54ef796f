// The stage: the routine's animated figure (or its pictures) looping
// silently through the phases, the privacy preview, the routine chips and
// the current phase's texts.
import { NavIcon } from '../../design';
import type { ExerciseKind, WorkoutGuide, WorkoutRoutine } from '../../exercise';
import { ExerciseStage, useLiveValue, type ExerciseStageProps, type LiveValue } from '../../exercise/stage';
import { useLocale, useTexts } from '../../i18n';

interface StageCardProps {
  kind: ExerciseKind;
  guide: WorkoutGuide | null;
  routine: WorkoutRoutine | undefined;
  phaseIndex: number;
  progress: LiveValue<number>;
  privacy: boolean;
  onPrivacy: () => void;
  onPreviewRoutine: (routineId: string) => void;
}

export function StageCard({
  kind,
  guide,
  routine,
  phaseIndex,
  progress,
  privacy,
  onPrivacy,
  onPreviewRoutine,
}: StageCardProps) {
  const t = useTexts().workouts;
  const locale = useLocale();
  const phase = routine?.phases[phaseIndex] ?? routine?.phases[0];
  const medium = phase?.visual ?? routine?.coverVisual ?? null;

  return (
    <div className="mv-card flex h-full flex-col gap-3 p-4" data-testid="studio-stage">
      <div className="flex items-center justify-between gap-2">
        <div className="text-[11.5px] font-medium text-(--mv-ink-muted)">{medium ? t.richMedia : t.vectorSvg}</div>
        <button
          type="button"
          aria-pressed={privacy}
          data-testid="studio-privacy"
          className={`flex items-center gap-1.5 rounded-[8px] border px-2.5 py-1 text-[11.5px] font-medium transition-colors ${
            privacy
              ? 'border-(--mv-accent-border) bg-(--mv-accent-tint) text-(--mv-accent)'
              : 'border-(--mv-border-strong) text-(--mv-ink-secondary) hover:bg-(--mv-surface-subtle)'
          }`}
          onClick={onPrivacy}
        >
          <NavIcon name="privacy" size={14} />
          {privacy ? t.privacyActive : t.privacySkin}
        </button>
      </div>
      <div
        className="flex h-[208px] items-center justify-center overflow-hidden rounded-[10px] bg-(--mv-stage-bg)"
        data-phase={phaseIndex}
      >
        <LiveStage
          progress={progress}
          kind={kind}
          cue={phase?.cue ?? 'contract'}
          privacyMode={privacy}
          modeId={routine?.id ?? null}
          phaseIndex={phaseIndex}
          locale={locale}
          media={medium}
          maxHeightClass="h-[208px]"
        />
      </div>
      {guide && guide.modes.length > 1 && !privacy && (
        <div className="flex flex-wrap gap-1.5" data-testid="studio-routine-chips">
          {guide.modes.map((mode) => {
            const active = mode.id === routine?.id;
            return (
              <button
                key={mode.id}
                type="button"
                aria-pressed={active}
                data-routine={mode.id}
                className={`rounded-[7px] border px-2 py-1 text-[11.5px] transition-colors ${
                  active
                    ? 'border-(--mv-accent-border) bg-(--mv-accent-tint) font-medium text-(--mv-accent)'
                    : 'border-(--mv-border) text-(--mv-ink-secondary) hover:bg-(--mv-surface-subtle)'
                }`}
                onClick={() => onPreviewRoutine(mode.id)}
              >
                {mode.name}
              </button>
            );
          })}
        </div>
      )}
      {phase && (
        <div data-testid="studio-phase">
          <div className="text-[13px] font-semibold">{privacy ? phase.privacyLabel : phase.label}</div>
          <div className="mt-0.5 text-[12px] leading-relaxed text-(--mv-ink-secondary)">
            {privacy ? phase.privacyHint : phase.hint}
          </div>
        </div>
      )}
    </div>
  );
}

/** The stage alone renders again as the preview moves. */
function LiveStage({
  progress,
  ...stage
}: Omit<ExerciseStageProps, 'phaseProgress'> & { progress: LiveValue<number> }) {
  return <ExerciseStage {...stage} phaseProgress={useLiveValue(progress)} />;
}
