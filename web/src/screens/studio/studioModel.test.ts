import { describe, expect, it } from 'vitest';
import { libraryFor } from '../../exercise';
import { makeTask } from '../../test/testFixtures';
import {
  advancePreview,
  chipKinds,
  exerciseKindOf,
  isDefaultRoutine,
  previewLengthMs,
  rhythmValue,
  shownRoutine,
  withRhythmField,
  type PreviewPosition,
} from './studioModel';

const kegel = libraryFor('en').kegel;

describe('the preview length of a phase', () => {
  it.each([
    [1, 1600],
    [2, 1700],
    [3, 2550],
    [undefined, 2550],
    [4, 3400],
    [5, 3600],
    [20, 3600],
  ])('a phase of %s s previews in %d ms', (secs, ms) => {
    expect(previewLengthMs(secs)).toBe(ms);
  });
});

describe('the preview loop', () => {
  /** Frames of `frameMs` until `totalMs` have passed; when and to which phase each phase ended. */
  function run(phases: { durationSecs: number }[], frameMs: number, totalMs: number) {
    let at: PreviewPosition = { phase: 0, progress: 0 };
    const changes: [number, number][] = [];
    for (let t = frameMs; t <= totalMs + 1e-9; t += frameMs) {
      const next = advancePreview(at, frameMs, phases);
      if (next.progress < at.progress) changes.push([Math.round(t), next.phase]);
      at = next;
    }
    return { at, changes };
  }

  it('one 20-second phase loops every 3.6 s', () => {
    expect(run([{ durationSecs: 20 }], 20, 7300).changes).toEqual([
      [3600, 0],
      [7200, 0],
    ]);
  });

  it('the 1-second phases of fast pulses take 1.6 s each and go round', () => {
    expect(run([{ durationSecs: 1 }, { durationSecs: 1 }], 16, 4900).changes).toEqual([
      [1600, 1],
      [3200, 0],
      [4800, 1],
    ]);
  });

  it.each([
    ['a long stall', 5000, 0.05],
    ['a clock going back', -300, 0],
    ['no number', Number.NaN, 0],
  ])('%s moves by at most 80 ms', (_name, elapsed, progress) => {
    expect(advancePreview({ phase: 0, progress: 0 }, elapsed, [{ durationSecs: 1 }])).toEqual({ phase: 0, progress });
  });

  it('a phase index beyond the routine starts again from the first', () => {
    expect(advancePreview({ phase: 5, progress: 0.5 }, 0, [{ durationSecs: 1 }])).toEqual({ phase: 0, progress: 0.5 });
  });

  it('a routine without phases stays where it is', () => {
    expect(advancePreview({ phase: 0, progress: 0.2 }, 50, [])).toEqual({ phase: 0, progress: 0.2 });
  });
});

describe('the custom rhythm', () => {
  it.each([
    ['contract_secs', '0', 1],
    ['contract_secs', '', 1],
    ['contract_secs', '2.5', 2],
    ['contract_secs', '31', 30],
    ['contract_secs', '-4', 1],
    ['contract_secs', 'abc', 1],
    ['relax_secs', '7.99', 7],
    ['cycles', '100', 30],
    ['cycles', '0', 1],
    ['hold_secs', '', 0],
    ['hold_secs', '0', 0],
    ['hold_secs', '2.9', 2],
    ['hold_secs', '45', 30],
    ['hold_secs', '1e1', 10],
  ] as const)('%s typed as %j is stored as %d', (field, text, stored) => {
    expect(rhythmValue(field, text)).toBe(stored);
  });

  it('a change keeps the other fields and makes the custom routine the default', () => {
    const task = makeTask({ id: 'builtin-kegel', kind: 'kegel', selected_mode_id: 'kegel-quick' });
    const once = withRhythmField(task, 'hold_secs', 0);
    expect(once).toEqual({
      ...task,
      selected_mode_id: 'kegel-custom',
      custom_workout: { contract_secs: 4, hold_secs: 0, relax_secs: 4, cycles: 10 },
    });
    expect(withRhythmField(once, 'cycles', 3).custom_workout).toEqual({
      contract_secs: 4,
      hold_secs: 0,
      relax_secs: 4,
      cycles: 3,
    });
  });
});

describe('routines', () => {
  const task = (selected_mode_id: string | null) => makeTask({ id: 'builtin-kegel', kind: 'kegel', selected_mode_id });

  it.each([
    { previewed: 'kegel-endurance', chosen: 'kegel-quick', shown: 'kegel-endurance' },
    { previewed: null, chosen: 'kegel-quick', shown: 'kegel-quick' },
    { previewed: null, chosen: null, shown: 'kegel-starter' },
    { previewed: 'nope', chosen: 'gone', shown: 'kegel-starter' },
  ])('previewed $previewed, chosen $chosen: the stage shows $shown', ({ previewed, chosen, shown }) => {
    expect(shownRoutine(kegel, previewed, task(chosen))?.id).toBe(shown);
  });

  it('the stage of the custom routine uses the library timing, not the stored rhythm', () => {
    const stored = {
      ...task('kegel-custom'),
      custom_workout: { contract_secs: 9, hold_secs: 0, relax_secs: 9, cycles: 2 },
    };
    expect(shownRoutine(kegel, null, stored)?.phases.map((p) => p.durationSecs)).toEqual([4, 3, 4]);
  });

  it.each([
    [null, ['kegel-starter']],
    ['kegel-quick', ['kegel-quick']],
    ['gone', []],
  ])('with %s chosen the default is %j', (chosen, expected) => {
    expect(kegel.modes.filter((m, i) => isDefaultRoutine(m, i, task(chosen))).map((m) => m.id)).toEqual(expected);
  });
});

describe('kinds', () => {
  it.each([
    ['kegel', 'kegel'],
    ['hydration', undefined],
    ['custom', undefined],
    ['constructor', undefined],
    [null, undefined],
  ])('a request for %s shows %s', (kind, expected) => {
    expect(exerciseKindOf(kind)).toBe(expected);
  });

  it('the discreet filter lists the seven discreet kinds in library order', () => {
    expect(chipKinds(true, 'wrist_hand').map((r) => r.kind)).toEqual([
      'eye_rest',
      'micro_check',
      'cervical',
      'calf_raise',
      'ankle_pump',
      'kegel',
      'breathing',
    ]);
    expect(chipKinds(false, 'neck_back').map((r) => r.kind)).toEqual(['cervical', 'upper_back', 'thoracic_rotation']);
  });
});
