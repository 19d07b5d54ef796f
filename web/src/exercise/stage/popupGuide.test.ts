import { describe, expect, it } from 'vitest';
import type { CustomTrainingPhase, MediaAsset, ReminderTask } from '../../ipc/records';
import { makeTask } from '../../test/testFixtures';
import { normaliseCue, resolvePopupGuide } from './popupGuide';

const media = (id: string): MediaAsset => ({
  id,
  kind: 'image',
  source: 'user_upload',
  local_rel_path: `user/${id.replace(/\D/g, '').padEnd(20, 'a')}.png`,
  loop_playback: true,
  muted: true,
});

const step = (label: string, duration_secs: number, extra: Partial<CustomTrainingPhase> = {}): CustomTrainingPhase => ({
  id: `p-${label}-${duration_secs}`,
  label,
  hint: '',
  duration_secs,
  cue: 'contract',
  ...extra,
});

function customTask(training: NonNullable<ReminderTask['custom_training']> | null): ReminderTask {
  return makeTask({
    id: 'custom-1',
    builtin: false,
    kind: 'custom',
    title: 'Desk reset',
    subtitle: 'Loosen up',
    custom_training: training,
  });
}

describe('resolvePopupGuide for a custom guided task', () => {
  it('summarises at most three steps and the cycles', () => {
    const task = customTask({
      mode: 'guided',
      media_assets: [],
      cycles: 3,
      phases: ['A', 'B', 'C', 'D'].map((l) => step(l, 10)),
    });
    const { activeMode, guide } = resolvePopupGuide({ task, locale: 'en' });
    expect(activeMode?.summary).toBe('A 10s · B 10s · C 10s … × 3');
    expect(activeMode?.name).toBe('Desk reset');
    expect(guide?.kind).toBe('custom');
    expect(guide?.privacyTitle).toBe('Focus Reset');
    expect(guide?.howToSteps[0]).toBe('A (10s) · Loosen up');
  });

  it.each([
    ['an empty label numbers the step', step('  ', 5), { label: '#2', durationSecs: 5 }],
    ['a duration of 0 lasts 15 s', step('X', 0), { label: 'X', durationSecs: 15 }],
    ['an unknown cue is focus', step('X', 4, { cue: 'stretch' }), { cue: 'focus' }],
    ['an empty hint takes the subtitle', step('X', 4, { hint: ' ' }), { hint: 'Loosen up' }],
    ['its own hint stays', step('X', 4, { hint: ' Slow ' }), { hint: 'Slow' }],
  ])('%s', (_name, second, expected) => {
    const task = customTask({ mode: 'guided', media_assets: [], cycles: 0, phases: [step('first', 2), second] });
    const { activeMode } = resolvePopupGuide({ task, locale: 'zh-CN' });
    expect(activeMode?.cycles).toBe(1);
    expect(activeMode?.phases[1]).toMatchObject(expected);
    expect(activeMode?.phases[1]?.privacyLabel).toBe('节律保持');
  });

  it('shows the step its own medium, the first medium for an unknown id, none without media', () => {
    const withMedia = customTask({
      mode: 'guided',
      media_assets: [media('m1'), media('m2')],
      cycles: 1,
      phases: [step('a', 1, { media_id: 'm2' }), step('b', 1, { media_id: 'gone' }), step('c', 1)],
    });
    const { activeMode, displayMedia } = resolvePopupGuide({ task: withMedia, locale: 'en' });
    expect(activeMode?.phases.map((p) => p.visual?.id)).toEqual(['m2', 'm1', 'm1']);
    expect(activeMode?.coverVisual?.id).toBe('m1');
    expect(displayMedia.map((m) => m.id)).toEqual(['m1', 'm2']);

    const bare = customTask({ mode: 'guided', media_assets: [], cycles: 1, phases: [step('a', 1)] });
    expect(resolvePopupGuide({ task: bare, locale: 'en' }).activeMode?.phases[0]?.visual).toBeUndefined();
  });

  it('gives a display-only task its media and no routine', () => {
    const task = customTask({ mode: 'display_only', media_assets: [media('m1')], cycles: 1, phases: [step('a', 1)] });
    expect(resolvePopupGuide({ task, locale: 'en' })).toMatchObject({ guide: null, activeMode: null });
    expect(resolvePopupGuide({ task, locale: 'en' }).displayMedia).toHaveLength(1);
  });
});

describe('resolvePopupGuide for other tasks', () => {
  it.each([
    ['an unknown stored routine runs the first', 'nope', undefined, 'cervical-chintuck'],
    ['the stored routine runs', 'cervical-stretch', undefined, 'cervical-stretch'],
    ['an override wins over the stored routine', 'cervical-stretch', 'cervical-isometric', 'cervical-isometric'],
  ])('%s', (_name, stored, override, expected) => {
    const task = makeTask({ id: 'builtin-cervical', kind: 'cervical', selected_mode_id: stored });
    const { guide, activeMode, displayMedia } = resolvePopupGuide({ task, modeOverride: override, locale: 'en' });
    expect(guide?.name).toBe('Cervical Reset');
    expect(activeMode?.id).toBe(expected);
    expect(displayMedia).toEqual([]);
  });

  it('gives nothing for a task without a guide', () => {
    for (const task of [makeTask({ kind: 'hydration', id: 'builtin-hydration' }), customTask(null)]) {
      expect(resolvePopupGuide({ task, locale: 'en' })).toEqual({ guide: null, activeMode: null, displayMedia: [] });
    }
  });

  it('normalises cues', () => {
    expect(['contract', 'hold', 'relax', 'focus', 'stretch', undefined, null].map(normaliseCue)).toEqual([
      'contract',
      'hold',
      'relax',
      'focus',
      'focus',
      'focus',
      'focus',
    ]);
  });
});
