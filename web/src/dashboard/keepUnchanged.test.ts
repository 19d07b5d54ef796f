import { describe, expect, it } from 'vitest';
import type { BootstrapData } from '../ipc/records';
import { makeBootstrap, makeSettings, makeStats, makeTask, makeUpdateInfo } from '../test/testFixtures';
import { keepUnchanged } from './keepUnchanged';

describe('keepUnchanged', () => {
  const held = makeBootstrap({
    settings: makeSettings({ language: 'en' }),
    tasks: [makeTask({ id: 'a' }), makeTask({ id: 'b' })],
    today_stats: makeStats('2026-12-17', { water_ml: 300 }),
    update_info: makeUpdateInfo(),
  });
  // A load answers fresh objects even where nothing changed.
  const reloaded = (): BootstrapData => structuredClone(held);

  it('hands back the held parts when nothing changed', () => {
    const next = keepUnchanged(held, reloaded());
    expect(next.settings).toBe(held.settings);
    expect(next.tasks).toBe(held.tasks);
    expect(next.today_stats).toBe(held.today_stats);
    expect(next.update_info).toBe(held.update_info);
  });

  type Part = 'settings' | 'tasks' | 'today_stats' | 'update_info';
  const changes: [string, (d: BootstrapData) => void, Part][] = [
    ['settings', (d) => void (d.settings.sound_volume = 0.1), 'settings'],
    ['one task', (d) => void (d.tasks[1]!.enabled = !d.tasks[1]!.enabled), 'tasks'],
    ['a new task', (d) => void d.tasks.push(makeTask({ id: 'c' })), 'tasks'],
    ['a removed task', (d) => void d.tasks.pop(), 'tasks'],
    ['today', (d) => void (d.today_stats.water_ml += 150), 'today_stats'],
    ['the update result', (d) => void (d.update_info = null), 'update_info'],
  ];
  it.each(changes)('takes the loaded part where %s changed, and keeps the rest', (_, change, changed) => {
    const loaded = reloaded();
    change(loaded);
    const next = keepUnchanged(held, loaded);
    for (const part of ['settings', 'tasks', 'today_stats', 'update_info'] as const) {
      if (part === changed) {
        expect(next[part], part).toEqual(loaded[part]);
        expect(next[part], part).not.toBe(held[part]);
      } else {
        expect(next[part], part).toBe(held[part]);
      }
    }
  });

  it('keeps each unchanged task of a changed list', () => {
    const loaded = reloaded();
    loaded.tasks[1]!.title = 'Renamed';
    const next = keepUnchanged(held, loaded);
    expect(next.tasks[0]).toBe(held.tasks[0]);
    expect(next.tasks[1]).toBe(loaded.tasks[1]);
  });

  it('takes everything as loaded when nothing is held', () => {
    const loaded = reloaded();
    expect(keepUnchanged(null, loaded)).toBe(loaded);
  });
});
