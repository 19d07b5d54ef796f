// The page's own sounds: a reminder's arrival sound and the phase cues of a
// guided run. Inside the desktop program the native side synthesises them
// (one sound device, one volume path); in a plain browser Web Audio plays a
// small recipe of oscillators instead. Every failure is silent: a missing
// sound must never disturb a break.
import { isDesktopShell } from '../../ipc/bridge';
import { IpcClient } from '../../ipc/IpcClient';

/** One oscillator of a recipe; times are seconds after the sound starts. */
export interface Voice {
  type: OscillatorType;
  start: number;
  freq: number;
  /** An exponential glide of the frequency. */
  sweep?: { to: number; at: number };
  /** The gain at the start. */
  gain: number;
  /** A linear rise to a peak, when the voice has one. */
  rise?: { to: number; at: number };
  /** The exponential fade. */
  fade: { to: number; at: number };
  stop: number;
}

const SILENT = 0.01;

function clampVolume(volume: number): number {
  return Math.min(1, Math.max(0.05, Number.isFinite(volume) ? volume : 0.05));
}

/** Reminder sounds, each given the clamped volume m. */
export const PRESET_RECIPES: Readonly<Record<string, (m: number) => Voice[]>> = {
  drop: (m) => [
    {
      type: 'sine',
      start: 0,
      freq: 520,
      sweep: { to: 1180, at: 0.11 },
      gain: 0.001,
      rise: { to: 0.26 * m, at: 0.015 },
      fade: { to: 0.0008, at: 0.22 },
      stop: 0.24,
    },
  ],
  bowl: (m) =>
    [220, 440, 659.25].map((freq, k) => ({
      type: 'sine' as const,
      start: 0,
      freq,
      gain: 0.001,
      rise: { to: (0.22 / (k + 1)) * m, at: 0.04 },
      fade: { to: 0.0008, at: 1.4 - 0.25 * k },
      stop: 1.45,
    })),
  woodblock: (m) => [
    {
      type: 'triangle',
      start: 0,
      freq: 760,
      sweep: { to: 490, at: 0.065 },
      gain: 0.32 * m,
      fade: { to: 0.001, at: 0.09 },
      stop: 0.1,
    },
  ],
  chime: (m) =>
    [523.25, 659.25, 783.99].map((freq, k) => {
      const s = 0.09 * k;
      return {
        type: 'sine' as const,
        start: s,
        freq,
        gain: 0.001,
        rise: { to: 0.18 * m, at: s + 0.02 },
        fade: { to: 0.0008, at: s + 0.65 },
        stop: s + 0.7,
      };
    }),
};

/** A short single-tone cue with an optional glide. */
function tone(freq: number, m: number, sweep?: { to: number; at: number }): Voice[] {
  return [
    {
      type: 'sine',
      start: 0,
      freq,
      ...(sweep ? { sweep } : {}),
      gain: 0.001,
      rise: { to: m, at: 0.02 },
      fade: { to: 0.0008, at: 0.24 },
      stop: 0.26,
    },
  ];
}

/** Phase cues and the end-of-run chord, each given the cue level m; any other id is "focus". */
export function cueRecipe(cue: string, m: number): Voice[] {
  switch (cue) {
    case 'complete':
      return [523.25, 659.25, 783.99, 1046.5].map((freq, k) => {
        const s = 0.08 * k;
        return {
          type: 'sine' as const,
          start: s,
          freq,
          gain: 0.001,
          rise: { to: m, at: s + 0.02 },
          fade: { to: 0.0008, at: s + 0.65 },
          stop: s + 0.7,
        };
      });
    case 'contract':
      return tone(440, m, { to: 587.33, at: 0.16 });
    case 'hold':
      return tone(659.25, m);
    case 'relax':
      return tone(523.25, m, { to: 392, at: 0.18 });
    default:
      return tone(493.88, m);
  }
}

type AudioContextCtor = new () => AudioContext;

let context: AudioContext | null | undefined;

function audioContext(): AudioContext | null {
  if (context !== undefined) return context;
  const w = window as Window & { webkitAudioContext?: AudioContextCtor };
  const Ctor: AudioContextCtor | undefined = window.AudioContext ?? w.webkitAudioContext;
  try {
    context = Ctor ? new Ctor() : null;
  } catch {
    context = null;
  }
  return context;
}

/** Forgets the shared audio context (tests install a new fake each time). */
export function resetAudioForTests(): void {
  context = undefined;
}

function schedule(ctx: AudioContext, voices: Voice[]): void {
  const t = ctx.currentTime;
  for (const v of voices) {
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.type = v.type;
    osc.frequency.setValueAtTime(v.freq, t + v.start);
    if (v.sweep) osc.frequency.exponentialRampToValueAtTime(v.sweep.to, t + v.sweep.at);
    gain.gain.setValueAtTime(v.gain, t + v.start);
    if (v.rise) gain.gain.linearRampToValueAtTime(v.rise.to, t + v.rise.at);
    gain.gain.exponentialRampToValueAtTime(v.fade.to, t + v.fade.at);
    osc.connect(gain);
    gain.connect(ctx.destination);
    osc.start(t + v.start);
    osc.stop(t + v.stop);
  }
}

/** Plays the voices now, resuming a suspended context first; failures are ignored. */
function playVoices(voices: Voice[]): void {
  if (voices.length === 0) return;
  const ctx = audioContext();
  if (!ctx) return;
  const run = () => {
    try {
      schedule(ctx, voices);
    } catch {
      // A sound that cannot be scheduled is simply not heard.
    }
  };
  if (ctx.state === 'running') {
    run();
    return;
  }
  ctx.resume().then(
    () => {
      if (ctx.state === 'running') run();
    },
    () => {},
  );
}

/** A reminder sound ("drop", "bowl", "woodblock", "chime"; "mute" is silent). */
export function playPresetSound(id: string, volume = 0.7): void {
  if (id === 'mute' || !(volume > SILENT)) return;
  if (isDesktopShell()) {
    IpcClient.playSynthAudio('preset', id, volume).catch(() => {});
    return;
  }
  const recipe = Object.hasOwn(PRESET_RECIPES, id) ? PRESET_RECIPES[id] : undefined;
  if (recipe) playVoices(recipe(clampVolume(volume)));
}

/** A phase cue ("contract", "hold", "relax", "focus") or "complete". */
export function playCue(cue: string, volume = 0.65): void {
  if (!(volume > SILENT)) return;
  if (isDesktopShell()) {
    IpcClient.playSynthAudio('cue', cue, volume).catch(() => {});
    return;
  }
  playVoices(cueRecipe(cue, clampVolume(volume) * 0.16));
}

/**
 * Wakes a suspended audio context from a user gesture (browsers keep audio
 * asleep until one). Inside the desktop program there is nothing to wake.
 */
export function resumeAudio(): void {
  if (isDesktopShell()) return;
  const ctx = audioContext();
  if (ctx && ctx.state !== 'running') ctx.resume().catch(() => {});
}
