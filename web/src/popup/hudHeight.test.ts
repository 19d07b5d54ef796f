// The native side sizes the HUD window before the page runs; both must give
// the same height for the same task, so this reads the native rule itself.
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import type { DailyGoalSpec, MediaAsset, ReminderTask } from '../ipc/records';
import { makeTask } from '../test/testFixtures';
import { HUD_HEIGHTS, hudHeightFor } from './hudHeight';

const medium: MediaAsset = { id: 'm', kind: 'image', source: 'user_upload', loop_playback: true, muted: true };
const paced: DailyGoalSpec = { mode: 'paced', stop_when_met: true, reset_timer_on_log: true };
const quota: DailyGoalSpec = {
  mode: 'quota',
  target: 2000,
  unit: 'ml',
  default_step: 200,
  quick_steps: [],
  stop_when_met: true,
  reset_timer_on_log: true,
};
const phase = { id: 'p', label: 'a', hint: '', duration_secs: 3, cue: 'focus' };

function custom(mode: 'guided' | 'display_only', media: number, phases: number, goal?: DailyGoalSpec): ReminderTask {
  return makeTask({
    id: 'custom-1',
    builtin: false,
    kind: 'custom',
    custom_training: {
      mode,
      media_assets: Array.from({ length: media }, (_, i) => ({ ...medium, id: `m${i}` })),
      cycles: 1,
      phases: Array.from({ length: phases }, () => phase),
    },
    ...(goal ? { daily_goal: goal } : {}),
  });
}

describe('hudHeightFor', () => {
  it.each([
    [
      'built-in hydration with its quota goal',
      makeTask({ kind: 'hydration', id: 'builtin-hydration', daily_goal: quota }),
      276,
    ],
    ['built-in eye rest without a goal', makeTask(), 276],
    ['built-in exercise with a goal', makeTask({ daily_goal: paced }), 310],
    ['a built-in task carrying media', { ...custom('guided', 2, 3), builtin: true }, 276],
    ['custom guided with media, steps and a goal', custom('guided', 2, 3, paced), 506],
    ['custom display-only with media', custom('display_only', 2, 3), 444],
    ['custom guided with media but no steps', custom('guided', 1, 0), 444],
    ['custom guided with steps but no media', custom('guided', 0, 2), 276],
    [
      'custom hydration with media and a goal',
      { ...custom('display_only', 1, 0, quota), kind: 'hydration' as const },
      444,
    ],
  ])('%s: %i', (_name, task, height) => {
    expect(hudHeightFor(task)).toBe(height);
  });
});

/** The native source of the HUD height rule, wherever the engine keeps it. */
function nativeRule(): string {
  const root = path.resolve(__dirname, '../../..');
  const candidates = ['src/core/engine/popup.cpp', 'src/core/popup.cpp'].map((p) => path.join(root, p));
  const file = candidates.find((p) => existsSync(p) && /\bhud_height_for\s*\(/.test(readFileSync(p, 'utf8')));
  if (!file) throw new Error(`no hud_height_for in ${candidates.join(' or ')}`);
  const text = readFileSync(file, 'utf8');
  const head = /\bhud_height_for\s*\([^)]*\)\s*(?:const\s*)?\{/.exec(text);
  if (!head) throw new Error(`no definition of hud_height_for in ${file}`);
  // The body: from the opening brace to its matching closing brace.
  let depth = 0;
  for (let i = head.index + head[0].length - 1; i < text.length; i++) {
    if (text[i] === '{') depth++;
    else if (text[i] === '}' && --depth === 0) return text.slice(head.index + head[0].length, i);
  }
  throw new Error('unbalanced braces in hud_height_for');
}

describe('the native HUD height rule', () => {
  it('uses exactly the heights of the page', () => {
    const body = nativeRule().replace(/\/\/[^\n]*|\/\*[\s\S]*?\*\//g, '');
    const numbers = [...body.matchAll(/(?<![\w.])\d+(?:\.\d+)?(?![\w.])/g)]
      .map((m) => Number(m[0]))
      .sort((a, b) => a - b);
    const page = [HUD_HEIGHTS.card, HUD_HEIGHTS.mediaCard, HUD_HEIGHTS.guidedMediaCard, HUD_HEIGHTS.goalBlock];
    expect(numbers).toEqual([...page].sort((a, b) => a - b));
  });
});
