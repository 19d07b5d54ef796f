// The HUD's views: header, card, guide view, run and its finished state.
// They only draw what ReminderHud hands them and call back on every press.
import type { ReactNode } from 'react';
import { ArrowLeft, ArrowUpRight, BrandMark, Check, KindIcon, Pause, Play, Volume2, VolumeX, X } from '../design';
import type { MediaAsset, PhaseCue, WorkoutGuide, WorkoutRoutine } from '../exercise';
import { ExerciseStage, normaliseCue, useLiveValue, type LiveValue } from '../exercise/stage';
import { localisedTaskCopy } from '../format';
import { useLocale, useTexts } from '../i18n';
import type { ActivePopupPayload } from '../ipc/records';
import { runDisplay, type RunClock } from './guidedRun';
import { cardButtons, goalBlock, waterBlock, type CardButton, type GoalBlock } from './hudCard';
import { POPUP_TEXTS } from './popupTexts';
import type { PressGuardProps } from './usePressGuard';

const BTN = 'h-9 px-3 text-[13px]';

function ActionButton({ button, onPress }: { button: CardButton; onPress: (b: CardButton) => void }) {
  return (
    <button
      type="button"
      className={`${button.primary ? 'mv-btn-primary' : 'mv-btn-secondary'} ${BTN} ${button.wide ? 'w-full' : ''}`}
      onClick={() => onPress(button)}
    >
      {button.does === 'start' && <Play size={14} fill="currentColor" aria-hidden />}
      {button.label}
    </button>
  );
}

export interface HudHeaderProps {
  popup: ActivePopupPayload;
  privacy: boolean;
  muted: boolean;
  showPrivacyToggle: boolean;
  onTogglePrivacy: () => void;
  onToggleSound: () => void;
  onSkip: () => void;
}

export function HudHeader(p: HudHeaderProps) {
  const texts = useTexts();
  const words = POPUP_TEXTS[useLocale()];
  const iconButton =
    'flex h-7 w-7 items-center justify-center rounded-[8px] text-[var(--mv-hud-muted)] hover:bg-[var(--mv-hud-subtle)] hover:text-[var(--mv-hud-ink)]';
  return (
    <header className="flex h-9 shrink-0 items-center gap-1.5 px-3 pt-1">
      <BrandMark size={15} className="shrink-0 text-[var(--mv-hud-ink)]" />
      <span className="min-w-0 flex-1 truncate text-[12px] font-medium text-[var(--mv-hud-muted)]">
        {p.privacy ? texts.hud.focusCadence : texts.hud.reminderHeader(p.popup.triggered_at)}
      </span>
      {p.showPrivacyToggle && (
        <button
          type="button"
          aria-pressed={p.privacy}
          className={`h-6 rounded-[7px] border px-2 text-[11px] font-medium ${
            p.privacy
              ? 'border-[var(--mv-accent-border)] bg-[var(--mv-accent-tint)] text-[var(--mv-accent)]'
              : 'border-[var(--mv-hud-border)] text-[var(--mv-hud-muted)]'
          }`}
          onClick={p.onTogglePrivacy}
        >
          {p.privacy ? texts.hud.privacyOn : texts.hud.privacyOff}
        </button>
      )}
      <button
        type="button"
        className={iconButton}
        aria-label={words.sound}
        aria-pressed={!p.muted}
        title={words.sound}
        onClick={p.onToggleSound}
      >
        {p.muted ? <VolumeX size={15} aria-hidden /> : <Volume2 size={15} aria-hidden />}
      </button>
      <button type="button" className={iconButton} aria-label={words.skip} title={words.skip} onClick={p.onSkip}>
        <X size={16} aria-hidden />
      </button>
    </header>
  );
}

function Bar({ percent, colour, height = 4 }: { percent: number; colour: string; height?: number }) {
  return (
    <div className="w-full overflow-hidden rounded-full bg-[var(--mv-hud-subtle)]" style={{ height }}>
      <div
        className="h-full rounded-full"
        style={{ width: `${Math.max(0, Math.min(100, percent))}%`, background: colour }}
      />
    </div>
  );
}

function GoalBlockView({ block, water }: { block: GoalBlock; water: boolean }) {
  const colour = water ? 'var(--mv-water)' : 'var(--mv-accent)';
  if (block.mode === 'unlimited') {
    return (
      <div className="text-[12px] text-[var(--mv-hud-muted)]" data-testid="goal-block">
        {block.text}
      </div>
    );
  }
  if (block.mode === 'quota') {
    return (
      <div className="flex flex-col gap-1.5" data-testid="goal-block">
        <div className="flex items-baseline justify-between text-[12px] text-[var(--mv-hud-muted)] tabular-nums">
          <span>
            <b className="text-[var(--mv-hud-ink)]">{block.current}</b> / {block.target} {block.unit}
          </span>
          <span>{block.percent}%</span>
        </div>
        <Bar percent={block.percent} colour={colour} />
      </div>
    );
  }
  return (
    <div className="flex flex-col gap-1.5" data-testid="goal-block">
      <div className="text-[12px] text-[var(--mv-hud-muted)] tabular-nums">{block.text}</div>
      {block.segments !== null ? (
        <div className="flex gap-1" data-testid="goal-segments">
          {Array.from({ length: block.segments }, (_, i) => (
            <div
              key={i}
              data-filled={i < block.filled}
              className="h-[5px] flex-1 rounded-full"
              style={{ background: i < block.filled ? colour : 'var(--mv-hud-subtle)' }}
            />
          ))}
        </div>
      ) : (
        <div data-testid="goal-bar">
          <Bar percent={block.percent} colour={colour} />
        </div>
      )}
    </div>
  );
}

export interface HudCardProps {
  popup: ActivePopupPayload;
  privacy: boolean;
  guide: WorkoutGuide | null;
  routine: WorkoutRoutine | null;
  displayMedia: readonly MediaAsset[];
  onChooseRoutine: (id: string) => void;
  onPress: (b: CardButton) => void;
}

export function HudCard({ popup, privacy, guide, routine, displayMedia, onChooseRoutine, onPress }: HudCardProps) {
  const texts = useTexts();
  const locale = useLocale();
  const task = popup.task;
  const water = task.kind === 'hydration';
  const copy = localisedTaskCopy(task, locale);
  const title = privacy ? guide?.privacyTitle || texts.overlay.privacyTitle : copy.title;
  const subtitle = privacy ? texts.hud.privacyFallbackSub : copy.subtitle;
  const goal = goalBlock(popup, texts);
  const waterBox = waterBlock(popup, texts);
  const buttons = waterBox ? waterBox.buttons : cardButtons(popup, routine, texts);
  const chips = guide && !privacy && guide.modes.length > 1 ? guide.modes : [];
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-3 px-4 pt-1 pb-4">
      <div className="flex items-start gap-3">
        <div
          className="mv-icon-well"
          style={water ? { background: 'var(--mv-water-tint)', color: 'var(--mv-water)' } : undefined}
        >
          <KindIcon kind={task.kind} size={20} />
        </div>
        <div className="min-w-0 flex-1">
          <h1 className="truncate text-[15px] font-semibold text-[var(--mv-hud-ink)]">{title}</h1>
          <p className="line-clamp-2 text-[12.5px] leading-snug text-[var(--mv-hud-muted)]">{subtitle}</p>
        </div>
      </div>
      {!task.builtin && displayMedia.length > 0 && (
        <ExerciseStage
          kind={task.kind}
          cue="focus"
          phaseProgress={0.5}
          privacyMode={privacy}
          locale={locale}
          mediaGallery={displayMedia}
          // The window's height comes from a fixed table, so a card without
          // routine chips or a start button would leave a gap under the media.
          maxHeightClass="min-h-[148px] flex-1 bg-[var(--mv-stage-bg)]"
        />
      )}
      {chips.length > 0 && (
        <div className="flex flex-wrap gap-1.5" role="group" aria-label={texts.workouts.modesTitle}>
          {chips.map((mode) => {
            const active = mode.id === routine?.id;
            return (
              <button
                key={mode.id}
                type="button"
                aria-pressed={active}
                className={`rounded-[7px] border px-2 py-0.5 text-[11.5px] ${
                  active
                    ? 'border-[var(--mv-accent-border)] bg-[var(--mv-accent-tint)] text-[var(--mv-accent)]'
                    : 'border-[var(--mv-hud-border)] text-[var(--mv-hud-muted)]'
                }`}
                onClick={() => onChooseRoutine(mode.id)}
              >
                {mode.name}
              </button>
            );
          })}
        </div>
      )}
      {waterBox && (
        <div className="flex flex-col gap-1.5" data-testid="water-block">
          <div className="flex items-baseline justify-between text-[12px] text-[var(--mv-hud-muted)] tabular-nums">
            <span>
              <b className="text-[var(--mv-hud-ink)]">{waterBox.current}</b> / {waterBox.target} {waterBox.unit}
            </span>
            <span>{waterBox.percent}%</span>
          </div>
          <Bar percent={waterBox.percent} colour="var(--mv-water)" height={5} />
        </div>
      )}
      {goal && <GoalBlockView block={goal} water={water} />}
      <div className="mt-auto flex flex-col gap-2">
        {buttons
          .filter((b) => b.wide)
          .map((b) => (
            <ActionButton key={b.id} button={b} onPress={onPress} />
          ))}
        {/* Each label stays on one line ("10 分钟后"); a longer one takes more of the row. */}
        <div className="flex gap-2 [&>button]:min-w-0 [&>button]:flex-auto [&>button]:px-2 [&>button]:whitespace-nowrap">
          {buttons
            .filter((b) => !b.wide)
            .map((b) => (
              <ActionButton key={b.id} button={b} onPress={onPress} />
            ))}
        </div>
      </div>
    </div>
  );
}

export interface GuideViewProps {
  popup: ActivePopupPayload;
  privacy: boolean;
  guide: WorkoutGuide;
  routine: WorkoutRoutine | null;
  previewPhase: number;
  previewProgress: number;
  onBack: () => void;
  onOpenStudio: () => void;
  onStart: () => void;
}

export function GuideView(p: GuideViewProps) {
  const texts = useTexts();
  const locale = useLocale();
  const phase = p.routine?.phases[p.previewPhase];
  const cue: PhaseCue = normaliseCue(phase?.cue ?? p.routine?.phases[0]?.cue);
  const visual = phase?.visual ?? p.routine?.coverVisual;
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <div className="flex h-8 shrink-0 items-center justify-between px-3">
        <button type="button" className="mv-btn-ghost h-7 px-2 text-[12.5px]" onClick={p.onBack}>
          <ArrowLeft size={14} aria-hidden />
          {texts.hud.back}
        </button>
        {p.popup.task.kind !== 'custom' && (
          <button type="button" className="mv-btn-ghost h-7 px-2 text-[12.5px]" onClick={p.onOpenStudio}>
            {texts.hud.openStudio}
            <ArrowUpRight size={14} aria-hidden />
          </button>
        )}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto px-4 pb-2">
        <div className="flex items-center gap-3">
          <div className="flex h-[66px] w-[88px] shrink-0 items-center justify-center overflow-hidden rounded-[8px] bg-[var(--mv-stage-bg)]">
            <ExerciseStage
              kind={p.popup.task.kind}
              cue={cue}
              phaseProgress={p.previewProgress}
              privacyMode={p.privacy}
              modeId={p.routine?.id ?? null}
              phaseIndex={p.previewPhase}
              compact
              locale={locale}
              media={visual}
            />
          </div>
          <div className="min-w-0 flex-1">
            <h1 className="truncate text-[15px] font-semibold text-[var(--mv-hud-ink)]">
              {p.privacy ? p.guide.privacyTitle : p.guide.name}
            </h1>
            <div className="truncate text-[12.5px] font-medium text-[var(--mv-accent)]">
              {(p.privacy ? phase?.privacyLabel : phase?.label) ?? p.guide.name}
            </div>
            <p className="line-clamp-2 text-[12px] leading-snug text-[var(--mv-hud-muted)]">
              {(p.privacy ? phase?.privacyHint : phase?.hint) ?? p.guide.tagline}
            </p>
          </div>
        </div>
        <h2 className="mt-3 mb-1.5 text-[12px] font-semibold text-[var(--mv-hud-ink)]">
          {texts.workouts.formKeyPoints}
        </h2>
        <ol className="flex flex-col gap-1.5">
          {p.guide.howToSteps.map((step, i) => (
            <li key={i} className="flex gap-2 text-[12.5px] leading-snug text-[var(--mv-hud-ink)]">
              <span className="flex h-[18px] w-[18px] shrink-0 items-center justify-center rounded-full bg-[var(--mv-accent-tint)] text-[10.5px] font-semibold text-[var(--mv-accent)]">
                {i + 1}
              </span>
              <span>{step}</span>
            </li>
          ))}
        </ol>
        {p.guide.cautions.length > 0 && (
          <div className="mt-3 rounded-[9px] border border-[var(--mv-warn-border)] bg-[var(--mv-warn-tint)] px-3 py-2 text-[12px] leading-snug text-[var(--mv-warn)]">
            {p.guide.cautions.map((c, i) => (
              <p key={i}>{c}</p>
            ))}
          </div>
        )}
      </div>
      <div className="grid shrink-0 grid-cols-2 gap-2 px-4 pt-2 pb-4">
        <button type="button" className={`mv-btn-secondary ${BTN}`} onClick={p.onBack}>
          {texts.hud.collapse}
        </button>
        <button type="button" className={`mv-btn-primary ${BTN}`} onClick={p.onStart}>
          <Play size={14} fill="currentColor" aria-hidden />
          {texts.hud.startGuided}
        </button>
      </div>
    </div>
  );
}

export interface RunViewProps {
  popup: ActivePopupPayload;
  privacy: boolean;
  routine: WorkoutRoutine | null;
  cycle: number;
  /** Drawn by the stage, the phase's texts, the seconds and the bar alone, at the redraw rate. */
  liveClock: LiveValue<RunClock>;
  paused: boolean;
  onTogglePause: () => void;
  onDone: () => void;
}

export function RunView(p: RunViewProps) {
  const texts = useTexts();
  const locale = useLocale();
  const cycles = Math.max(1, p.routine?.cycles ?? 1);
  const name = p.privacy ? texts.hud.focusCadence : (p.routine?.name ?? localisedTaskCopy(p.popup.task, locale).title);
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2.5 px-4 pb-4">
      <div className="flex items-baseline justify-between gap-2">
        <h1 className="truncate text-[14px] font-semibold text-[var(--mv-hud-ink)]">{name}</h1>
        <span className="shrink-0 text-[12px] text-[var(--mv-hud-muted)] tabular-nums" data-testid="run-cycle">
          {texts.hud.cycleProgress(p.cycle + 1, cycles)}
        </span>
      </div>
      <RunLive popup={p.popup} privacy={p.privacy} routine={p.routine} liveClock={p.liveClock} paused={p.paused} />
      <div className="mt-auto grid grid-cols-2 gap-2">
        <button type="button" className={`mv-btn-secondary ${BTN}`} onClick={p.onTogglePause}>
          {p.paused ? <Play size={14} aria-hidden /> : <Pause size={14} aria-hidden />}
          {p.paused ? texts.common.resume : texts.common.pause}
        </button>
        <button type="button" className={`mv-btn-primary ${BTN}`} onClick={p.onDone}>
          <Check size={14} aria-hidden />
          {texts.common.done}
        </button>
      </div>
    </div>
  );
}

/** The parts of the run that move: the stage, the phase's texts with its seconds left, and its bar. */
function RunLive(p: Pick<RunViewProps, 'popup' | 'privacy' | 'routine' | 'liveClock' | 'paused'>) {
  const locale = useLocale();
  const clock = useLiveValue(p.liveClock);
  const shown = runDisplay(clock, p.routine);
  const current = p.routine?.phases[clock.phase];
  return (
    <>
      <div className="flex h-[220px] shrink-0 items-center justify-center overflow-hidden rounded-[12px] bg-[var(--mv-stage-bg)]">
        <ExerciseStage
          kind={p.popup.task.kind}
          cue={normaliseCue(current?.cue)}
          phaseProgress={shown.phaseProgress}
          privacyMode={p.privacy}
          modeId={p.routine?.id ?? null}
          phaseIndex={clock.phase}
          locale={locale}
          media={current?.visual ?? p.routine?.coverVisual}
          paused={p.paused}
          maxHeightClass="h-[220px]"
        />
      </div>
      <div className="flex items-end justify-between gap-3">
        <div className="min-w-0 flex-1">
          <div className="truncate text-[14px] font-semibold text-[var(--mv-accent)]" data-testid="run-phase">
            {(p.privacy ? current?.privacyLabel : current?.label) ?? ''}
          </div>
          <p className="line-clamp-2 text-[12px] leading-snug text-[var(--mv-hud-muted)]">
            {(p.privacy ? current?.privacyHint : current?.hint) ?? ''}
          </p>
        </div>
        <div
          className="shrink-0 text-[34px] leading-none font-semibold text-[var(--mv-accent)] tabular-nums"
          data-testid="run-seconds"
          aria-live="off"
        >
          {shown.secondsLeft}s
        </div>
      </div>
      <Bar percent={shown.phaseProgress * 100} colour="var(--mv-accent)" />
    </>
  );
}

export function FinishedView() {
  const texts = useTexts();
  return (
    <div className="flex flex-1 flex-col items-center justify-center gap-3 pb-8" role="status">
      <div className="flex h-12 w-12 items-center justify-center rounded-full bg-[var(--mv-accent-tint)] text-[var(--mv-accent)]">
        <Check size={24} aria-hidden />
      </div>
      <div className="text-[14px] font-semibold text-[var(--mv-hud-ink)]">{texts.hud.sessionComplete}</div>
    </div>
  );
}

/** The HUD's panel: the window less an 8 px margin. */
export function HudPanel({
  locale,
  guard,
  children,
}: {
  locale: string;
  guard?: PressGuardProps;
  children: ReactNode;
}) {
  return (
    <div className="h-screen w-screen p-2" lang={locale} {...guard}>
      <section
        className="animate-hud-in flex h-full flex-col overflow-hidden rounded-2xl border border-[var(--mv-hud-border)] bg-[var(--mv-hud-bg)] text-[var(--mv-hud-ink)] shadow-[var(--mv-shadow-hud)] backdrop-blur-2xl"
        data-testid="hud-panel"
      >
        {children}
      </section>
    </div>
  );
}
