import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, uninstallFakeBridge } from '../../test/testBridge';
import { playCue, playPresetSound, resetAudioForTests, resumeAudio } from './sounds';

/** A Web Audio stand-in that records what each oscillator was asked to do. */
class FakeAudioContext {
  static instances: FakeAudioContext[] = [];
  static resumeResult: 'running' | 'stays' | 'fails' = 'running';
  state: AudioContextState = 'running';
  currentTime = 10;
  destination = {};
  oscillators: { type: string; freq: number[]; ramps: string[]; gains: string[]; start: number; stop: number }[] = [];
  constructor() {
    FakeAudioContext.instances.push(this);
  }
  resume() {
    if (FakeAudioContext.resumeResult === 'fails') return Promise.reject(new Error('no device'));
    if (FakeAudioContext.resumeResult === 'running') this.state = 'running';
    return Promise.resolve();
  }
  createGain() {
    const gains: string[] = [];
    return {
      gains,
      connect: () => {},
      gain: {
        setValueAtTime: (v: number, t: number) => gains.push(`set ${+v.toFixed(4)}@${+(t - 10).toFixed(3)}`),
        linearRampToValueAtTime: (v: number, t: number) => gains.push(`lin ${+v.toFixed(4)}@${+(t - 10).toFixed(3)}`),
        exponentialRampToValueAtTime: (v: number, t: number) =>
          gains.push(`exp ${+v.toFixed(4)}@${+(t - 10).toFixed(3)}`),
      },
    };
  }
  createOscillator() {
    const osc = { type: '', freq: [] as number[], ramps: [] as string[], gains: [] as string[], start: -1, stop: -1 };
    this.oscillators.push(osc);
    return {
      set type(v: string) {
        osc.type = v;
      },
      frequency: {
        setValueAtTime: (v: number) => osc.freq.push(v),
        exponentialRampToValueAtTime: (v: number, t: number) => osc.ramps.push(`${v}@${+(t - 10).toFixed(3)}`),
      },
      connect: (gain: { gains: string[] }) => {
        osc.gains = gain.gains;
      },
      start: (t: number) => (osc.start = +(t - 10).toFixed(3)),
      stop: (t: number) => (osc.stop = +(t - 10).toFixed(3)),
    };
  }
}

const played = () => FakeAudioContext.instances.flatMap((c) => c.oscillators);
const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  FakeAudioContext.instances = [];
  FakeAudioContext.resumeResult = 'running';
  resetAudioForTests();
  vi.stubGlobal('AudioContext', FakeAudioContext);
});
afterEach(() => {
  vi.unstubAllGlobals();
  uninstallFakeBridge();
});

describe('page sounds in a plain browser', () => {
  it('plays the recipes with the clamped volume', () => {
    playPresetSound('drop', 0.5);
    expect(played()).toEqual([
      {
        type: 'sine',
        freq: [520],
        ramps: ['1180@0.11'],
        gains: ['set 0.001@0', 'lin 0.13@0.015', 'exp 0.0008@0.22'],
        start: 0,
        stop: 0.24,
      },
    ]);
  });

  it.each([
    ['bowl', 3, [0, 0, 0], [1.45, 1.45, 1.45]],
    ['chime', 3, [0, 0.09, 0.18], [0.7, 0.79, 0.88]],
    ['woodblock', 1, [0], [0.1]],
  ])('%s has %i voices', (id, voices, starts, stops) => {
    playPresetSound(id, 3);
    expect(played()).toHaveLength(voices);
    expect(played().map((o) => o.start)).toEqual(starts);
    expect(played().map((o) => o.stop)).toEqual(stops);
  });

  it('keeps a quiet cue audible and treats an unknown cue as focus', () => {
    playCue('stretch', 0.02);
    expect(played()).toEqual([
      expect.objectContaining({ freq: [493.88], gains: ['set 0.001@0', 'lin 0.008@0.02', 'exp 0.0008@0.24'] }),
    ]);
  });

  it('plays "complete" as a rising four-note chord', () => {
    playCue('complete', 1);
    expect(played().map((o) => o.freq[0])).toEqual([523.25, 659.25, 783.99, 1046.5]);
    expect(played().map((o) => o.start)).toEqual([0, 0.08, 0.16, 0.24]);
  });

  it.each([
    ['mute', () => playPresetSound('mute', 1)],
    ['a volume of 0.01', () => playCue('hold', 0.01)],
    ['an unknown preset', () => playPresetSound('gong', 1)],
  ])('plays nothing for %s', (_name, play) => {
    play();
    expect(played()).toEqual([]);
  });

  it('wakes a suspended context first and plays once it runs', async () => {
    playCue('hold', 1);
    const ctx = FakeAudioContext.instances[0]!;
    expect(played()).toHaveLength(1);
    ctx.state = 'suspended';
    playCue('relax', 1);
    expect(played()).toHaveLength(1);
    await flush();
    expect(played().map((o) => o.freq[0])).toEqual([659.25, 523.25]);
  });

  it.each(['stays', 'fails'] as const)('stays silent when the context %s asleep', async (result) => {
    FakeAudioContext.resumeResult = result;
    resumeAudio();
    FakeAudioContext.instances[0]!.state = 'suspended';
    playCue('hold', 1);
    await flush();
    expect(played()).toEqual([]);
  });

  it('plays nothing without Web Audio', () => {
    vi.stubGlobal('AudioContext', undefined);
    expect(() => playCue('hold', 1)).not.toThrow();
  });
});

describe('page sounds inside the program', () => {
  it('asks the native side and ignores a refusal', async () => {
    const bridge = installFakeBridge();
    playPresetSound('bowl', 0.72);
    playCue('hold', 0.5);
    playCue('hold', 0.01);
    playPresetSound('mute', 1);
    resumeAudio();
    await flush();
    expect(bridge.callsOf('play_synth_audio').map((c) => c.args)).toEqual([
      { kind: 'preset', id: 'bowl', volume: 0.72 },
      { kind: 'cue', id: 'hold', volume: 0.5 },
    ]);
    expect(FakeAudioContext.instances).toEqual([]);
  });
});
