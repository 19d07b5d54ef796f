// The full-screen break: a countdown through the task's routine (or a plain
// 20-second pause) that records itself when the time is up. The user may
// complete early, snooze, or skip by holding a button.
import { useCallback, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { BrandMark, Check } from '../design';
import { ExerciseStage, normaliseCue, playCue, playPresetSound, resolvePopupGuide } from '../exercise/stage';
import { localisedTaskCopy } from '../format';
import { dictionaryFor, normaliseLocale } from '../i18n';
import { isDesktopShell } from '../ipc/bridge';
import type { ActivePopupPayload } from '../ipc/records';
import { BREAK_MAX_STEP_MS, breakPlan, breakPosition, phaseAt } from './breakTiming';
import type { Outcome } from './hudCard';
import { PopupRefusal } from './PopupRefusal';
import { usePressGuard } from './usePressGuard';
import { errorText, popupSessionKey, sendOutcome } from './popupSession';
import { useFrameClock } from './useFrameClock';
import { useHoldToSkip } from './useHoldToSkip';
import { usePopupFeed } from './usePopupFeed';

const SKIP_FILL = 'rgba(180, 62, 62, 0.18)';

/** The overlay runs the task's own routine: no override. */
const guideOf = (popup: ActivePopupPayload) =>
  resolvePopupGuide({ task: popup.task, locale: normaliseLocale(popup.language) });

export function BreakOverlay() {
  const [popup, setPopup] = useState<ActivePopupPayload | null>(null);
  const [elapsed, setElapsed] = useState(0);
  const [refusal, setRefusal] = useState<string | null>(null);
  const elapsedRef = useRef(0);
  const popupRef = useRef<ActivePopupPayload | null>(null);
  const completedKey = useRef<string | null>(null);
  const arrivalKey = useRef<string | null>(null);
  const phaseKey = useRef('0:0');

  const guardProps = usePressGuard(popup ? popupSessionKey(popup) : null);
  const locale = normaliseLocale(popup?.language);
  const texts = dictionaryFor(locale);
  const guide = useMemo(() => (popup ? guideOf(popup) : null), [popup]);
  const routine = guide?.activeMode ?? null;
  const plan = useMemo(() => breakPlan(routine), [routine]);
  const position = breakPosition(plan, elapsed);
  const phase = phaseAt(routine, position);

  const setElapsedMs = (ms: number) => {
    elapsedRef.current = ms;
    setElapsed(ms);
  };

  const completeOnce = useCallback((outcome: Outcome) => {
    const held = popupRef.current;
    if (!held) return;
    const key = popupSessionKey(held);
    if (completedKey.current === key) return;
    completedKey.current = key;
    sendOutcome(held, outcome).catch((err: unknown) => {
      // The native side has ended the popup without recording it and left
      // the window up so that the user learns it: its buttons would answer
      // nothing now, so the error and a way to close take their place.
      if (completedKey.current === key) setRefusal(errorText(err));
    });
  }, []);

  const hold = useHoldToSkip(() => completeOnce({ action: 'skip' }));
  const resetHold = hold.reset;

  const onFetched = useCallback(
    (fetched: ActivePopupPayload | null) => {
      if (!fetched) {
        popupRef.current = null;
        setPopup(null);
        return;
      }
      const previous = popupRef.current;
      const samePopup =
        previous !== null &&
        previous.session_id === fetched.session_id &&
        previous.task.id === fetched.task.id &&
        breakPlan(guideOf(previous).activeMode).totalMs === breakPlan(guideOf(fetched).activeMode).totalMs;
      completedKey.current = null;
      phaseKey.current = '0:0';
      resetHold();
      setRefusal(null);
      popupRef.current = fetched;
      setPopup(fetched);
      // The same popup fetched again keeps its countdown; another starts over.
      if (!samePopup) setElapsedMs(0);

      const key = popupSessionKey(fetched);
      if (!isDesktopShell() && key !== arrivalKey.current) {
        arrivalKey.current = key;
        if (fetched.sound_enabled !== false && fetched.task.sound !== 'mute') {
          playPresetSound(fetched.task.sound || 'bowl', Math.max(0.05, fetched.sound_volume ?? 0.65));
        }
      }
    },
    [resetHold],
  );

  usePopupFeed({ failureText: 'Failed to fetch overlay popup:', hasPopup: popup !== null, onResult: onFetched });

  const totalMs = plan.totalMs;

  const cueVolume = Math.max(0.05, popup?.sound_volume ?? 0.7);
  const soundOn = popup?.sound_enabled !== false;
  const running = popup !== null && elapsed < totalMs && refusal === null;
  useFrameClock(running, BREAK_MAX_STEP_MS, (dt, redrawDue) => {
    const before = breakPosition(plan, elapsedRef.current);
    const next = Math.min(totalMs, elapsedRef.current + dt);
    elapsedRef.current = next;
    const at = breakPosition(plan, next);
    // A new phase, a new second or the end shows at once; the figure moves at the redraw rate.
    const redraw =
      redrawDue ||
      at.over ||
      at.phase !== before.phase ||
      at.cycle !== before.cycle ||
      at.phaseSecondsLeft !== before.phaseSecondsLeft;
    if (redraw) setElapsed(next);
    if (next >= totalMs) {
      if (soundOn) playCue('complete', cueVolume);
      completeOnce({
        action: 'complete',
        trainedSeconds: Math.max(1, Math.round(totalMs / 1000)),
        modeName: routine?.name ?? null,
      });
      return redraw;
    }
    if (routine && at.phase !== null) {
      const key = `${at.cycle}:${at.phase}`;
      if (key !== phaseKey.current) {
        phaseKey.current = key;
        if (soundOn) playCue(routine.phases[at.phase]?.cue ?? 'focus', cueVolume);
      }
    }
    return redraw;
  });

  if (!popup) return null;

  const copy = localisedTaskCopy(popup.task, locale);
  const privacy = popup.privacy_mode;
  const title = privacy ? texts.overlay.privacyTitle : copy.title;
  const label = phase ? (privacy ? phase.privacyLabel : phase.label) : undefined;
  const line = phase
    ? privacy
      ? phase.privacyHint
      : phase.hint
    : privacy
      ? texts.hud.privacyFallbackSub
      : copy.subtitle;
  const multi = routine !== null && (routine.phases.length > 1 || plan.cycles > 1);
  const hasTarget = popup.goal_progress_target !== undefined;

  const onSkipKey = (e: KeyboardEvent, down: boolean) => {
    if (e.key !== ' ' && e.key !== 'Enter') return;
    e.preventDefault();
    if (!down) hold.release();
    else if (!e.repeat) hold.press();
  };

  return (
    <div
      data-theme="light"
      lang={locale}
      className="flex h-screen w-screen items-center justify-center overflow-auto bg-[#F5F5F2]/95 p-8 text-[var(--mv-ink)] backdrop-blur-2xl select-none"
      {...guardProps}
    >
      <main className="flex w-full max-w-[448px] flex-col items-center gap-5 text-center">
        <div className="flex flex-wrap items-center justify-center gap-2">
          <span className="mv-badge mv-badge-accent">
            <BrandMark size={14} />
            {texts.overlay.badge}
          </span>
          {multi && (
            <span className="mv-badge tabular-nums" data-testid="overlay-cycle">
              {texts.hud.cycleProgress(position.cycle + 1, plan.cycles)}
            </span>
          )}
          {popup.goal_progress_current !== undefined && (
            <span className="mv-badge tabular-nums" data-testid="overlay-goal">
              {hasTarget
                ? `${popup.goal_progress_current} / ${popup.goal_progress_target}${
                    popup.goal_progress_unit ? ` ${popup.goal_progress_unit}` : ''
                  }`
                : texts.hud.pacedUnlimitedProgress(popup.goal_progress_current)}
            </span>
          )}
        </div>
        <div className="w-full max-w-[360px] rounded-[14px] border border-[var(--mv-border)] bg-[var(--mv-stage-bg)] p-4">
          <ExerciseStage
            kind={popup.task.kind}
            cue={normaliseCue(phase?.cue)}
            phaseProgress={position.phaseProgress}
            privacyMode={privacy}
            modeId={routine?.id ?? null}
            phaseIndex={position.phase ?? 0}
            locale={locale}
            media={phase?.visual ?? routine?.coverVisual}
            mediaGallery={guide?.displayMedia ?? []}
            maxHeightClass="h-[220px]"
          />
        </div>
        <div className="flex flex-col gap-1">
          <h1 className="text-[26px] font-semibold">{title}</h1>
          {label && label !== title && (
            <div className="text-[15px] font-medium text-[var(--mv-accent)]" data-testid="overlay-phase">
              {label}
            </div>
          )}
          <p className="text-[14px] text-[var(--mv-ink-secondary)]">{line}</p>
        </div>
        <div className="flex flex-col items-center gap-2">
          <div
            className="text-[50px] leading-none font-semibold text-[var(--mv-accent)] tabular-nums"
            data-testid="overlay-seconds"
          >
            {position.phaseSecondsLeft}s
          </div>
          {multi && (
            <>
              <div className="h-1 w-[240px] overflow-hidden rounded-full bg-[var(--mv-border)]">
                <div
                  className="h-full rounded-full bg-[var(--mv-accent)]"
                  style={{ width: `${position.overall * 100}%` }}
                />
              </div>
              <div className="text-[12px] text-[var(--mv-ink-muted)] tabular-nums" data-testid="overlay-total">
                {position.secondsLeft}s
              </div>
            </>
          )}
        </div>
        {refusal !== null ? (
          <PopupRefusal message={refusal} locale={locale} onClose={() => setRefusal(null)} />
        ) : (
          <div className="flex w-full flex-wrap justify-center gap-2">
            <button
              type="button"
              className="mv-btn-primary h-10 px-5 text-[14px]"
              onClick={() =>
                completeOnce({
                  action: 'complete',
                  trainedSeconds: Math.max(1, Math.round(elapsedRef.current / 1000)),
                  modeName: routine?.name ?? null,
                })
              }
            >
              <Check size={16} aria-hidden />
              {texts.overlay.completeBtn}
            </button>
            <button
              type="button"
              className="mv-btn-secondary h-10 px-5 text-[14px]"
              onClick={() => completeOnce({ action: 'snooze', snoozeMinutes: 5 })}
            >
              {texts.overlay.snooze5m}
            </button>
            <button
              type="button"
              className="mv-btn-secondary relative h-10 overflow-hidden px-5 text-[14px]"
              style={{
                backgroundImage: `linear-gradient(to right, ${SKIP_FILL} ${hold.progress}%, transparent ${hold.progress}%)`,
              }}
              data-progress={Math.round(hold.progress)}
              onPointerDown={hold.press}
              onPointerUp={hold.release}
              onPointerLeave={hold.release}
              onPointerCancel={hold.release}
              onKeyDown={(e) => onSkipKey(e, true)}
              onKeyUp={(e) => onSkipKey(e, false)}
              onBlur={hold.release}
            >
              {texts.overlay.holdToSkip}
            </button>
          </div>
        )}
      </main>
    </div>
  );
}
