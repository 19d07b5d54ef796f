// The break itself in chromium against the real native side: the reminder
// HUD and the full-screen overlay answer a popup in every way a break can
// end, and the statistics and timers on disk show exactly that answer. Every
// control is found by its role and accessible name, as a screen reader would.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  artifactsDir,
  defaultSettings,
  eventually,
  launchBrowser,
  makeDataDir,
  openPage,
  readStore,
  startBench,
  tasksWithEnabled,
  withBenchPage,
} from './bench.mjs';

const HUD = { route: 'index.html#/hud', viewport: { width: 392, height: 520 } };
const OVERLAY = { route: 'index.html#/overlay', viewport: { width: 1280, height: 800 } };

const settingsIn = (language) => ({ ...defaultSettings(), language });
const nowSecs = () => Math.floor(Date.now() / 1000);

/** Today's statistics entry, as the native side keyed it (local date). */
function todayStats(dir) {
  const d = new Date();
  const key = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  try {
    return readStore(dir, 'stats.json')[key];
  } catch {
    return undefined;
  }
}

const timerOf = (dir, id) => readStore(dir, 'scheduler_state.json').entries[id];

/** A custom task with a guided routine of the given steps, once through. */
function guidedTask(id, title, steps, extra = {}) {
  return {
    ...tasksWithEnabled([]).find((t) => t.id === 'builtin-eye-rest'),
    id,
    builtin: false,
    kind: 'custom',
    title,
    subtitle: 'A short routine of my own',
    icon: 'custom',
    enabled: false,
    custom_training: {
      mode: 'guided',
      media_assets: [],
      cycles: 1,
      phases: steps.map(([label, secs, cue], i) => ({ id: `s${i}`, label, hint: '', duration_secs: secs, cue })),
    },
    ...extra,
  };
}

/** A scheduler state in which `id` fell due a moment ago, so it fires a few seconds after start. */
function dueNow(id) {
  const now = nowSecs();
  const state = { saved_at_ts: now - 3, dnd_until_ts: null, entries: { [id]: { next_fire_ts: now - 2, snoozed: false, last_fixed_minute_key: null } } };
  return { 'scheduler_state.json': JSON.stringify(state, null, 2) };
}

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

/**
 * Runs `body` with a bench on a fresh folder and one popup window open on
 * it, listening for the native side's events (see withBenchPage).
 */
function withPopupWindow({ settings, tasks, files, scheduler = false, window = HUD }, body) {
  const ready = (tab) => tab.listening('hud-payload-updated');
  return withBenchPage(browser, { fixture: { settings, tasks, files }, scheduler, page: window, ready }, body);
}

/** A screenshot of the window at the size the page asked the native side for (the HUD sizes itself). */
async function shoot(page, name, bench) {
  if (bench) {
    const sizes = (await bench.log()).filter((c) => c.command === 'set_hud_size');
    const last = sizes.at(-1)?.args;
    if (last) await page.setViewportSize({ width: last.width, height: last.height });
  }
  await page.evaluate(() => document.fonts.ready);
  // Let the entry animation settle.
  await page.waitForTimeout(250);
  await page.screenshot({ path: path.join(artifactsDir(), name) });
}

/** Waits until the native side closed the popup window and the page shows nothing. */
async function windowGone(bench, page, label) {
  await eventually(async () => {
    const { window_log: log } = await bench.status();
    assert.ok(log.includes(`close ${label}`), `no "close ${label}" in ${JSON.stringify(log)}`);
  });
  if (label === 'reminder-hud') await page.getByTestId('hud-panel').waitFor({ state: 'detached' });
}

const button = (page, name) => page.getByRole('button', { name, exact: true });

// A new popup's buttons take no press in its first 400 ms (a click meant for
// the popup it replaced must not answer it).
const PRESS_GUARD_MS = 400;

/** Waits until the new popup shows the button and takes presses. */
async function shown(page, name, options = {}) {
  await button(page, name).waitFor(options);
  await page.waitForTimeout(PRESS_GUARD_MS + 50);
}

describe('the reminder HUD', () => {
  for (const language of ['en', 'zh-CN']) {
    const en = language === 'en';
    it(`a check-in (${language}) records one session of 20 s and closes the window`, async () => {
      const tasks = tasksWithEnabled(['builtin-cervical']);
      await withPopupWindow({ settings: settingsIn(language), tasks }, async ({ bench, page, dir }) => {
        await bench.invoke('trigger_task_now', { taskId: 'builtin-cervical', modeOverride: null });
        await shown(page, en ? 'Start' : '开始跟练');
        await shoot(page, `hud-card-${language}.png`, bench);

        await button(page, en ? 'Form' : '要领').click();
        await page.getByRole('heading', { name: en ? 'Form Cues' : '动作要领' }).waitFor();
        await shoot(page, `hud-guide-${language}.png`, bench);
        await button(page, en ? 'Back' : '返回').click();

        await button(page, en ? 'Done' : '直接打卡').click();
        await windowGone(bench, page, 'reminder-hud');
        const stats = todayStats(dir);
        assert.equal(stats.completed_total, 1);
        assert.equal(stats.cervical_count, 1);
        assert.equal(stats.active_seconds_trained, 20);
        assert.deepEqual(
          stats.logs.map((l) => [l.kind, l.mode_name, l.duration_secs]),
          [['cervical', en ? 'McKenzie Chin Tuck' : '麦肯基收下巴', 20]],
        );
      });
    });

    it(`a guided run (${language}) plays to its end and records its seconds`, async () => {
      const task = guidedTask('custom-run', en ? 'Desk reset' : '工位舒展', [
        [en ? 'Squeeze' : '收紧', 2, 'contract'],
        [en ? 'Let go' : '放松', 2, 'relax'],
      ]);
      await withPopupWindow({ settings: settingsIn(language), tasks: [...tasksWithEnabled([]), task] }, async ({ bench, page, dir }) => {
        await bench.invoke('trigger_task_now', { taskId: 'custom-run', modeOverride: null });
        await shown(page, en ? 'Start' : '开始跟练');
        await button(page, en ? 'Start' : '开始跟练').click();
        await page.getByTestId('run-phase').waitFor();
        await shoot(page, `hud-run-${language}.png`, bench);
        await page.getByText(en ? 'Session recorded' : '已完成本次训练').waitFor();
        await page.screenshot({ path: path.join(artifactsDir(), `hud-finished-${language}.png`) });
        await windowGone(bench, page, 'reminder-hud');
        const stats = todayStats(dir);
        assert.equal(stats.custom_count, 1);
        assert.ok(stats.active_seconds_trained >= 3 && stats.active_seconds_trained <= 4, `${stats.active_seconds_trained} s`);
        assert.equal(stats.logs[0].mode_name, task.title);
        const sizes = (await bench.log()).filter((c) => c.command === 'set_hud_size').map((c) => c.args.height);
        assert.deepEqual(sizes.filter((h, i) => h !== sizes[i - 1]), [276, 508]);
      });
    });
  }

  it('"Done" during a run records at least 5 s under the routine\'s name', async () => {
    await withPopupWindow({ settings: settingsIn('en'), tasks: tasksWithEnabled([]) }, async ({ bench, page, dir }) => {
      await bench.invoke('trigger_task_now', { taskId: 'builtin-cervical', modeOverride: 'cervical-stretch' });
      await shown(page, 'Start');
      await button(page, 'Start').click();
      await page.getByTestId('run-seconds').waitFor();
      await button(page, 'Pause').click();
      await button(page, 'Resume').click();
      await button(page, 'Done').click();
      await windowGone(bench, page, 'reminder-hud');
      const stats = todayStats(dir);
      assert.equal(stats.cervical_count, 1);
      assert.equal(stats.active_seconds_trained, 5);
      assert.equal(stats.logs[0].mode_name, 'Upper Trap & Levator Stretch');
    });
  });

  it('"Snooze 5m", pressed from the keyboard, moves the timer 5 minutes on and records nothing', async () => {
    const tasks = tasksWithEnabled(['builtin-cervical']);
    await withPopupWindow({ settings: settingsIn('en'), tasks }, async ({ bench, page, dir }) => {
      await bench.invoke('trigger_task_now', { taskId: 'builtin-cervical', modeOverride: null });
      await shown(page, 'Snooze 5m');
      await button(page, 'Snooze 5m').focus();
      const before = nowSecs();
      await page.keyboard.press('Enter');
      await windowGone(bench, page, 'reminder-hud');
      const timer = timerOf(dir, 'builtin-cervical');
      assert.equal(timer.snoozed, true);
      assert.ok(Math.abs(timer.next_fire_ts - (before + 300)) <= 2, `${timer.next_fire_ts - before} s`);
      assert.equal(todayStats(dir), undefined);
    });
  });

  it('skip on a reminder that fell due restarts its interval and records nothing', async () => {
    const tasks = tasksWithEnabled(['builtin-eye-rest']);
    await withPopupWindow(
      { settings: settingsIn('en'), tasks, files: dueNow('builtin-eye-rest'), scheduler: true },
      async ({ bench, page, dir }) => {
        await shown(page, 'Skip', { timeout: 20_000 });
        const popup = await bench.invoke('get_active_popup');
        assert.equal(popup.preview_only, false);
        const before = nowSecs();
        await button(page, 'Skip').click();
        await windowGone(bench, page, 'reminder-hud');
        const timer = timerOf(dir, 'builtin-eye-rest');
        assert.equal(timer.snoozed, false);
        assert.ok(Math.abs(timer.next_fire_ts - (before + 20 * 60)) <= 2, `${timer.next_fire_ts - before} s`);
        assert.equal(todayStats(dir), undefined);
      },
    );
  });

  it('a water button logs its millilitres against the hydration goal', async () => {
    const tasks = tasksWithEnabled(['builtin-hydration']);
    await withPopupWindow({ settings: settingsIn('en'), tasks }, async ({ bench, page, dir }) => {
      await bench.invoke('trigger_task_now', { taskId: 'builtin-hydration', modeOverride: null });
      await shown(page, '+300ml');
      await shoot(page, 'hud-water-en.png', bench);
      await button(page, '+300ml').click();
      await windowGone(bench, page, 'reminder-hud');
      const stats = todayStats(dir);
      assert.equal(stats.water_ml, 300);
      assert.equal(stats.progress_ledger.hydration.value, 300);
      assert.equal(stats.logs[0].water_ml, 300);
    });
  });

  it('a popup that replaces another under the pointer takes no press in its first 400 ms', async () => {
    const tasks = tasksWithEnabled(['builtin-cervical', 'builtin-hydration']);
    await withPopupWindow({ settings: settingsIn('en'), tasks }, async ({ bench, page, dir }) => {
      await bench.invoke('trigger_task_now', { taskId: 'builtin-cervical', modeOverride: null });
      await shown(page, 'Done');
      // The water reminder takes the window just as the user clicks.
      await bench.invoke('trigger_task_now', { taskId: 'builtin-hydration', modeOverride: null });
      const started = Date.now();
      await button(page, '+300ml').click();
      assert.ok(Date.now() - started < PRESS_GUARD_MS, 'the click came too late to test the guard');
      await page.waitForTimeout(300);
      assert.equal(todayStats(dir), undefined, 'a click in the first moments answered the new popup');
      assert.equal((await bench.invoke('get_active_popup')).task.id, 'builtin-hydration');

      await page.waitForTimeout(PRESS_GUARD_MS);
      await button(page, '+300ml').click();
      await windowGone(bench, page, 'reminder-hud');
      assert.equal(todayStats(dir).water_ml, 300);
    });
  });

  it('a completion the native side refuses shows its error and can be closed', async () => {
    // A statistics store that cannot be read is never replaced: every save fails.
    const dir = makeDataDir({ settings: settingsIn('en'), tasks: tasksWithEnabled([]) });
    mkdirSync(path.join(dir, 'stats.json'));
    writeFileSync(path.join(dir, 'stats.json', 'keep'), '');
    const bench = await startBench(dir);
    const tab = await openPage(browser, bench, HUD);
    try {
      await tab.listening('hud-payload-updated');
      await bench.invoke('trigger_task_now', { taskId: 'builtin-cervical', modeOverride: null });
      await shown(tab.page, 'Done');
      await button(tab.page, 'Done').click();
      const alert = tab.page.getByRole('alert');
      await alert.waitFor();
      assert.match(await alert.textContent(), /This reminder was not recorded/);
      await shoot(tab.page, 'hud-refused-en.png', bench);
      await button(tab.page, 'Close').click();
      await alert.waitFor({ state: 'detached' });
      assert.equal(await bench.invoke('get_active_popup'), null);
    } finally {
      await tab.close();
      await bench.dispose();
    }
  });
});

describe('the break overlay', () => {
  const overlayTask = (id, extra = {}) => ({ ...tasksWithEnabled([id]).find((t) => t.id === id), popup_intensity: 'overlay', ...extra });

  for (const language of ['en', 'zh-CN']) {
    const en = language === 'en';
    it(`"Complete" (${language}) records the seconds of the break so far`, async () => {
      const tasks = tasksWithEnabled([]).map((t) => (t.id === 'builtin-breathing' ? overlayTask(t.id) : t));
      await withPopupWindow({ settings: settingsIn(language), tasks, window: OVERLAY }, async ({ bench, page, dir }) => {
        await bench.invoke('trigger_task_now', { taskId: 'builtin-breathing', modeOverride: null });
        await button(page, en ? 'Complete' : '完成休息').waitFor();
        await page.waitForTimeout(2_200);
        await shoot(page, `overlay-${language}.png`);
        await button(page, en ? 'Complete' : '完成休息').click();
        await windowGone(bench, page, 'break-overlay');
        const stats = todayStats(dir);
        assert.equal(stats.breathing_count, 1);
        assert.ok(stats.active_seconds_trained >= 2 && stats.active_seconds_trained <= 4, `${stats.active_seconds_trained} s`);
        assert.equal(stats.logs[0].mode_name, en ? 'Cyclic Physiological Sigh' : '生理叹息减压');
      });
    });
  }

  it('a short break completes by itself with its whole length', async () => {
    const task = guidedTask('custom-break', 'Reach up', [['Reach', 1, 'contract'], ['Drop', 2, 'relax']], { popup_intensity: 'overlay' });
    await withPopupWindow({ settings: settingsIn('en'), tasks: [...tasksWithEnabled([]), task], window: OVERLAY }, async ({ bench, page, dir }) => {
      await bench.invoke('trigger_task_now', { taskId: 'custom-break', modeOverride: null });
      await windowGone(bench, page, 'break-overlay');
      const stats = todayStats(dir);
      assert.equal(stats.custom_count, 1);
      assert.equal(stats.active_seconds_trained, 3);
      assert.equal(stats.logs[0].mode_name, 'Reach up');
    });
  });

  it('"Snooze 5m" postpones the task by five minutes', async () => {
    const tasks = tasksWithEnabled(['builtin-eye-rest']).map((t) => (t.id === 'builtin-eye-rest' ? overlayTask(t.id) : t));
    await withPopupWindow({ settings: settingsIn('en'), tasks, window: OVERLAY }, async ({ bench, page, dir }) => {
      await bench.invoke('trigger_task_now', { taskId: 'builtin-eye-rest', modeOverride: null });
      await shown(page, 'Snooze 5m');
      const before = nowSecs();
      await button(page, 'Snooze 5m').click();
      await windowGone(bench, page, 'break-overlay');
      const timer = timerOf(dir, 'builtin-eye-rest');
      assert.equal(timer.snoozed, true);
      assert.ok(Math.abs(timer.next_fire_ts - (before + 300)) <= 2);
      assert.equal(todayStats(dir), undefined);
    });
  });

  it('holding "Hold to skip" for 1.2 s skips a due break; a shorter hold does nothing', async () => {
    const tasks = tasksWithEnabled(['builtin-eye-rest']).map((t) => (t.id === 'builtin-eye-rest' ? overlayTask(t.id) : t));
    await withPopupWindow(
      { settings: settingsIn('en'), tasks, files: dueNow('builtin-eye-rest'), scheduler: true, window: OVERLAY },
      async ({ bench, page, dir }) => {
        const skip = button(page, 'Hold to skip');
        await shown(page, 'Hold to skip', { timeout: 20_000 });
        await skip.hover();
        await page.mouse.down();
        await page.waitForTimeout(700);
        await page.mouse.up();
        await page.waitForTimeout(800);
        assert.notEqual(await bench.invoke('get_active_popup'), null, 'a short hold skipped');

        const before = nowSecs();
        await page.mouse.down();
        await page.waitForTimeout(1_500);
        await page.mouse.up();
        await windowGone(bench, page, 'break-overlay');
        const timer = timerOf(dir, 'builtin-eye-rest');
        assert.equal(timer.snoozed, false);
        assert.ok(Math.abs(timer.next_fire_ts - (before + 20 * 60)) <= 3, `${timer.next_fire_ts - before} s`);
        assert.equal(todayStats(dir), undefined);
      },
    );
  });
});
