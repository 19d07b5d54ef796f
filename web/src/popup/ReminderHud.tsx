// The reminder HUD: the small always-on-top window in the screen's corner.
// It shows the active popup as a card, runs the guided routine, and reports
// the user's answer to the native side once.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { playCue, playPresetSound, resolvePopupGuide, resumeAudio, useLiveValueSource } from '../exercise/stage';
import { normaliseLocale, TextsProvider, type Locale } from '../i18n';
import { isDesktopShell, subscribe } from '../ipc/bridge';
import { IpcClient } from '../ipc/IpcClient';
import type { ActivePopupPayload } from '../ipc/records';
import { advanceRun, pauseRun, phaseCue, RUN_MAX_STEP_MS, RUN_START, runDisplay, type RunClock } from './guidedRun';
import type { CardButton, Outcome } from './hudCard';
import { HUD_HEIGHTS, HUD_WIDTH, hudHeightFor } from './hudHeight';
import { FinishedView, GuideView, HudCard, HudHeader, HudPanel, RunView } from './HudViews';
import { PopupRefusal } from './PopupRefusal';
import { errorText, popupSessionKey, sendOutcome } from './popupSession';
import { useFrameClock } from './useFrameClock';
import { usePopupFeed, type FeedReason } from './usePopupFeed';
import { usePressGuard } from './usePressGuard';

/** How long the finished run stays on screen before it is recorded. */
export const FINISH_DELAY_MS = 1000;
/** A run ended early by "Done" counts at least this long. */
const EARLY_DONE_MIN_SECONDS = 5;
const PREVIEW_MAX_STEP_MS = 80;

interface HudState {
  popup: ActivePopupPayload | null;
  privacy: boolean;
  muted: boolean;
  volume: number;
  routineOverride: string | null;
  guideOpen: boolean;
  previewPhase: number;
  previewProgress: number;
  running: boolean;
  paused: boolean;
  finished: boolean;
}

const NOTHING: HudState = {
  popup: null,
  privacy: false,
  muted: false,
  volume: 0.72,
  routineOverride: null,
  guideOpen: false,
  previewPhase: 0,
  previewProgress: 0,
  running: false,
  paused: false,
  finished: false,
};

function stateFor(popup: ActivePopupPayload): HudState {
  return {
    popup,
    privacy: popup.privacy_mode,
    muted: popup.sound_enabled === false,
    volume: Math.max(0.05, popup.sound_volume ?? 0.72),
    routineOverride: popup.task.selected_mode_id ?? null,
    guideOpen: false,
    previewPhase: 0,
    previewProgress: 0,
    running: false,
    paused: false,
    finished: false,
  };
}

/** Nothing shown: the run, the guide view and the popup are dropped. */
const reset = (s: HudState): HudState => ({
  ...s,
  popup: null,
  running: false,
  paused: false,
  guideOpen: false,
  finished: false,
});

/** The guide view's time per preview phase: 0.8 s per second of the phase, within 1.5 to 3.2 s. */
export function previewPhaseMs(durationSecs: number | undefined): number {
  return Math.min(3200, Math.max(1500, 800 * (durationSecs ?? 3)));
}

const resize = (height: number) =>
  IpcClient.setHudSize(HUD_WIDTH, height).then(
    () => {},
    () => {},
  );

export function ReminderHud() {
  const [state, setState] = useState<HudState>(NOTHING);
  // The run's clock as the view around the stage shows it (cycle, phase),
  // rendered again at each phase; `liveClock` is drawn at the redraw rate by
  // the stage, the seconds left and the bar alone.
  const [clock, setClock] = useState<RunClock>(RUN_START);
  const liveClock = useLiveValueSource<RunClock>(RUN_START);
  const [refusal, setRefusal] = useState<{ message: string; locale: Locale } | null>(null);
  const clockRef = useRef<RunClock>(RUN_START);
  const completedKey = useRef<string | null>(null);
  const arrivalKey = useRef<string | null>(null);
  // The popup as of the last render, for callbacks that outlive it (awaits, timers).
  const popupRef = useRef<ActivePopupPayload | null>(null);
  useEffect(() => {
    popupRef.current = state.popup;
  });

  const popup = state.popup;
  const guard = usePressGuard(popup ? popupSessionKey(popup) : null);
  const locale: Locale = normaliseLocale(popup?.language);
  const {
    guide,
    activeMode: routine,
    displayMedia,
  } = useMemo(
    () =>
      popup
        ? resolvePopupGuide({ task: popup.task, modeOverride: state.routineOverride, locale })
        : { guide: null, activeMode: null, displayMedia: [] },
    [popup, state.routineOverride, locale],
  );

  const setRunClock = (next: RunClock) => {
    clockRef.current = next;
    setClock(next);
    liveClock.set(next);
  };

  const onFetched = useCallback((fetched: ActivePopupPayload | null, reason: FeedReason) => {
    if (!fetched) {
      setState(reset);
      return;
    }
    // Becoming visible again (un-minimised, re-mapped) says nothing new
    // about the popup: only another popup may replace what is on screen, or
    // a guided run would start over each time the window is shown.
    const held = popupRef.current;
    if (reason === 'visible' && held && popupSessionKey(held) === popupSessionKey(fetched)) return;

    completedKey.current = null;
    popupRef.current = fetched;
    setRunClock(RUN_START);
    setRefusal(null);
    const next = stateFor(fetched);
    setState(next);
    void resize(hudHeightFor(fetched.task)).then(() => {
      const key = popupSessionKey(fetched);
      if (isDesktopShell() || key === arrivalKey.current) return;
      arrivalKey.current = key;
      if (!next.muted && fetched.task.sound !== 'mute') playPresetSound(fetched.task.sound, next.volume);
    });
    // setRunClock only touches refs, a setter and the live clock, all fixed for the view's life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  usePopupFeed({
    failureText: 'Failed to fetch active popup:',
    hasPopup: popup !== null,
    onResult: onFetched,
    refetchWhenVisible: true,
  });

  useEffect(() => subscribe('hud-dismissed', () => setState(reset)), []);

  /** Sends the popup's answer, once per session. */
  const completeOnce = useCallback((outcome: Outcome) => {
    const held = popupRef.current;
    if (!held) return;
    const key = popupSessionKey(held);
    if (completedKey.current === key) return;
    completedKey.current = key;
    setState(reset);
    sendOutcome(held, outcome).catch((err: unknown) =>
      setRefusal({ message: errorText(err), locale: normaliseLocale(held.language) }),
    );
  }, []);

  // ---- the guided run ----

  const runActive = state.running && !state.paused && !state.finished;
  useFrameClock(runActive, RUN_MAX_STEP_MS, (dt, redrawDue) => {
    const before = clockRef.current;
    const { clock: next, cues } = advanceRun(before, routine, dt);
    clockRef.current = next;
    if (!state.muted) for (const cue of cues) playCue(cue, state.volume);
    if (next.finished) setState((s) => ({ ...s, finished: true }));
    if (cues.length > 0) setClock(next);
    // A new phase or a new second shows at once; the figure moves at the redraw rate.
    const changed =
      cues.length > 0 || runDisplay(next, routine).secondsLeft !== runDisplay(before, routine).secondsLeft;
    if (!redrawDue && !changed) return false;
    liveClock.set(next);
    return true;
  });

  const finishedRun = state.running && state.finished;
  const routineName = routine?.name ?? null;
  useEffect(() => {
    if (!finishedRun) return;
    const timer = setTimeout(
      () =>
        completeOnce({
          action: 'complete',
          trainedSeconds: Math.max(1, clockRef.current.trainedSeconds),
          modeName: routineName,
        }),
      FINISH_DELAY_MS,
    );
    return () => clearTimeout(timer);
  }, [finishedRun, routineName, completeOnce]);

  const startRun = async () => {
    const held = popupRef.current;
    if (!held) return;
    if (!state.muted) resumeAudio();
    setState((s) => ({ ...s, guideOpen: false }));
    await resize(HUD_HEIGHTS.run);
    // The popup may have gone (skipped, dismissed, replaced) while the window was resized.
    if (popupRef.current !== held) return;
    setRunClock(RUN_START);
    setState((s) => ({ ...s, running: true, paused: false, finished: false }));
    if (!state.muted) playCue(phaseCue(routine, 0), state.volume);
  };

  const togglePause = () => {
    if (!state.paused) setRunClock(pauseRun(clockRef.current));
    setState((s) => ({ ...s, paused: !s.paused }));
  };

  // ---- the guide view ----

  const previewActive = state.guideOpen && !state.running && guide !== null;
  const previewStep = useRef(0);
  useFrameClock(previewActive, PREVIEW_MAX_STEP_MS, (dt, redrawDue) => {
    // The preview's time is kept in a ref and drawn at the redraw rate.
    previewStep.current += dt;
    if (!redrawDue) return false;
    const step = previewStep.current;
    previewStep.current = 0;
    setState((s) => {
      const phases = routine?.phases ?? [];
      const length = previewPhaseMs(phases[s.previewPhase]?.durationSecs);
      const progress = s.previewProgress + step / length;
      if (progress < 1) return { ...s, previewProgress: progress };
      return { ...s, previewPhase: phases.length > 0 ? (s.previewPhase + 1) % phases.length : 0, previewProgress: 0 };
    });
    return true;
  });

  const openGuide = async () => {
    const held = popupRef.current;
    if (!held) return;
    if (!guide) {
      openStudio();
      return;
    }
    setState((s) => ({ ...s, previewPhase: 0, previewProgress: 0 }));
    await resize(HUD_HEIGHTS.guide);
    if (popupRef.current === held) setState((s) => ({ ...s, guideOpen: true }));
  };

  const closeGuide = async () => {
    const held = popupRef.current;
    setState((s) => ({ ...s, guideOpen: false }));
    if (held) await resize(hudHeightFor(held.task));
  };

  const openStudio = () => {
    const held = popupRef.current;
    if (!held) return;
    setState(reset);
    IpcClient.openDashboardFromHud(held.task.kind).catch(() => {});
  };

  const toggleSound = () => {
    const unmuting = state.muted;
    setState((s) => ({ ...s, muted: !s.muted }));
    if (unmuting) {
      resumeAudio();
      playCue('focus', state.volume);
    }
  };

  const press = (button: CardButton) => {
    if (button.does === 'start') void startRun();
    else if (button.does === 'form') void openGuide();
    else if (button.outcome) completeOnce(button.outcome);
  };

  // ---- what the window shows ----

  if (!popup) {
    if (refusal === null) return null;
    return (
      <HudPanel locale={refusal.locale} guard={guard}>
        <div className="flex flex-1 items-center p-4">
          <PopupRefusal message={refusal.message} locale={refusal.locale} onClose={() => setRefusal(null)} />
        </div>
      </HudPanel>
    );
  }

  let body;
  if (state.guideOpen && !state.running && guide) {
    body = (
      <GuideView
        popup={popup}
        privacy={state.privacy}
        guide={guide}
        routine={routine}
        previewPhase={state.previewPhase}
        previewProgress={state.previewProgress}
        onBack={() => void closeGuide()}
        onOpenStudio={openStudio}
        onStart={() => void startRun()}
      />
    );
  } else if (state.running && state.finished) {
    body = <FinishedView />;
  } else if (state.running) {
    body = (
      <RunView
        popup={popup}
        privacy={state.privacy}
        routine={routine}
        cycle={clock.cycle}
        liveClock={liveClock}
        paused={state.paused}
        onTogglePause={togglePause}
        onDone={() =>
          completeOnce({
            action: 'complete',
            trainedSeconds: Math.max(EARLY_DONE_MIN_SECONDS, clockRef.current.trainedSeconds),
            modeName: routineName,
          })
        }
      />
    );
  } else {
    body = (
      <HudCard
        popup={popup}
        privacy={state.privacy}
        guide={guide}
        routine={routine}
        displayMedia={displayMedia}
        onChooseRoutine={(id) => setState((s) => ({ ...s, routineOverride: id }))}
        onPress={press}
      />
    );
  }

  return (
    <TextsProvider locale={locale}>
      <HudPanel locale={locale} guard={guard}>
        <HudHeader
          popup={popup}
          privacy={state.privacy}
          muted={state.muted}
          showPrivacyToggle={guide !== null || displayMedia.length > 0}
          onTogglePrivacy={() => setState((s) => ({ ...s, privacy: !s.privacy }))}
          onToggleSound={toggleSound}
          onSkip={() => completeOnce({ action: 'skip' })}
        />
        {body}
      </HudPanel>
    </TextsProvider>
  );
}
