// The schedule tab, its task editor and the studio in chromium against the
// real native side: a custom reminder made with the user's own pictures (one
// dropped from the file manager as a path, one uploaded) and a guided
// routine, then edited and deleted; a care plan applied; the custom rhythm
// stored as whole numbers. What the page sent is checked where it lands, in
// tasks.json and the media folder.
//
// Drops: the host hands the page the dropped files' paths; here the bench's
// POST /__test/drag plays the host's part ({type: "enter" | "over" | "drop" |
// "leave", paths, position}).
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { deflateSync } from 'node:zlib';
import { after, before, describe, it } from 'node:test';
import {
  artifactsDir,
  dashboardLoaded,
  defaultSettings,
  eventually,
  launchBrowser,
  readStore,
  tasksWithEnabled,
  withBenchPage,
} from './bench.mjs';

const settingsIn = (language) => ({ ...defaultSettings(), language });
const CUSTOM_ID = /^custom-[0-9a-f]{8}$/;
// A one-pixel GIF, as a user's clipboard or file picker would hand it over.
const GIF = Buffer.from('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64');

let browser;
let scratch;
before(async () => {
  browser = await launchBrowser();
  scratch = mkdtempSync(path.join(tmpdir(), 'morvanith-schedule-e2e-'));
});
after(async () => {
  await browser?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// ---- a picture to drop ----

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

/** A PNG of w x h pixels: a soft diagonal of two colours, so that a screenshot shows it. */
function png(w, h, [r1, g1, b1], [r2, g2, b2]) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(w, 0);
  header.writeUInt32BE(h, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc(h * (1 + w * 3));
  for (let y = 0; y < h; y++) {
    rows[y * (1 + w * 3)] = 0;
    for (let x = 0; x < w; x++) {
      const t = (x + y) / (w + h);
      const at = y * (1 + w * 3) + 1 + x * 3;
      rows[at] = Math.round(r1 + (r2 - r1) * t);
      rows[at + 1] = Math.round(g1 + (g2 - g1) * t);
      rows[at + 2] = Math.round(b1 + (b2 - b1) * t);
    }
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

function pictureFile(name, from, to) {
  const file = path.join(scratch, name);
  writeFileSync(file, png(96, 72, from, to));
  return file;
}

// ---- running a bench with the dashboard on the schedule ----

function withSchedule(fixture, body, tabId = 'reminders') {
  const ready = async (tab) => {
    await dashboardLoaded(tab);
    await tab.page.getByTestId(`tab-${tabId}`).click();
    await tab.page.getByTestId(tabId === 'reminders' ? 'schedule-tab' : 'studio-tab').waitFor();
  };
  return withBenchPage(browser, { fixture, ready }, body);
}

async function screenshot(page, name, locator) {
  await page.evaluate(() => document.fonts.ready);
  await (locator ?? page).screenshot({ path: path.join(artifactsDir(), name), animations: 'disabled' });
}

const drag = (bench, message) =>
  bench.request('POST', '/__test/drag', JSON.stringify({ paths: [], position: { x: 40, y: 40 }, ...message }));

const storedTasks = (bench) => readStore(bench.dataDir, 'tasks.json');
const mediaFile = (bench, rel) => path.join(bench.dataDir, 'media', rel);

/**
 * Fills the editor of a new rule: title and note, a dropped picture and an
 * uploaded one, two guided steps (the second on the second picture) and a
 * 30-minute interval. Works in either language: it finds controls by their
 * hooks, not their words.
 */
async function fillGuidedRule(page, bench, { title, note, picture, step, hint }) {
  const editor = page.getByTestId('task-editor');
  await editor.getByTestId('editor-title').fill(title);
  await editor.getByTestId('editor-note').fill(note);

  const zone = editor.getByTestId('editor-drop-zone');
  await drag(bench, { type: 'enter' });
  await eventually(async () => assert.match(await zone.getAttribute('class'), /mv-accent-tint/));
  await drag(bench, { type: 'over', position: { x: 60, y: 60 } });
  await drag(bench, { type: 'drop', paths: [picture] });
  await eventually(async () => assert.equal(await editor.getByTestId('editor-media-tile').count(), 1));
  assert.doesNotMatch(await zone.getAttribute('class'), /mv-accent-tint/);

  await editor.getByTestId('editor-file-picker').setInputFiles({ name: 'wave.gif', mimeType: 'image/gif', buffer: GIF });
  await eventually(async () => assert.equal(await editor.getByTestId('editor-media-tile').count(), 2));

  await editor.getByTestId('editor-guided').getByRole('switch').click();
  await editor.getByTestId('editor-guided-add-step').click();
  const second = editor.getByTestId('editor-step').nth(1);
  await second.getByTestId('editor-step-label').fill(step);
  await second.getByTestId('editor-step-secs').fill('15');
  await second.getByTestId('editor-step-cue').selectOption('relax');
  await second.getByTestId('editor-step-hint').fill(hint);
  const media = second.getByTestId('editor-step-media');
  await media.selectOption({ index: 2 });
  await editor.getByTestId('editor-guided-cycles').fill('2');
  await editor.getByTestId('editor-every-minutes').fill('30');
  await editor.getByTestId('editor-goal-mode').locator('[data-value="quota"]').click();
}

/** The editor from its top, in a window tall enough to show most of it. */
async function editorScreenshot(page, name) {
  const viewport = page.viewportSize();
  await page.setViewportSize({ width: viewport.width, height: 1300 });
  await page.getByTestId('task-editor').locator('.overflow-y-auto').evaluate((el) => el.scrollTo(0, 0));
  await screenshot(page, name);
  await page.setViewportSize(viewport);
}

describe('the schedule', () => {
  it('creates a custom reminder with its own pictures and a guided routine', async () => {
    await withSchedule(
      { settings: settingsIn('en'), tasks: tasksWithEnabled(['builtin-eye-rest', 'builtin-hydration']) },
      async ({ bench, tab, page }) => {
        await screenshot(page, 'page-schedule-en.png');
        await page.getByTestId('schedule-new-rule').click();
        const editor = page.getByTestId('task-editor');
        await editor.waitFor();

        // No title: refused in the editor, nothing sent.
        await editor.getByTestId('editor-save').click();
        assert.equal((await editor.getByTestId('editor-error').textContent()).trim(), 'Title is required');
        assert.equal(tab.count('save_task'), 0);

        const picture = pictureFile('stretch.png', [46, 125, 98], [214, 232, 224]);
        await fillGuidedRule(page, bench, {
          title: '  Desk stretch ',
          note: 'Loosen up',
          picture,
          step: 'Breathe out',
          hint: 'Slowly, through the mouth',
        });
        await tab.settle();
        await editorScreenshot(page, 'page-editor-en.png');

        await editor.getByTestId('editor-save').click();
        await editor.waitFor({ state: 'detached' });
        await tab.settle();

        const created = storedTasks(bench).filter((t) => !t.builtin);
        assert.equal(created.length, 1);
        const [task] = created;
        assert.match(task.id, CUSTOM_ID);
        assert.equal(task.title, 'Desk stretch');
        assert.equal(task.subtitle, 'Loosen up');
        assert.deepEqual(task.trigger, { type: 'interval', every_minutes: 30, reset_on_idle: true });
        assert.deepEqual(task.daily_goal, {
          mode: 'quota',
          target: 30,
          unit: 'reps',
          default_step: 10,
          quick_steps: [10, 15, 20],
          stop_when_met: true,
          reset_timer_on_log: true,
        });
        const training = task.custom_training;
        assert.equal(training.mode, 'guided');
        assert.equal(training.cycles, 2);
        assert.deepEqual(
          training.media_assets.map((a) => [a.kind, a.mime, a.source]),
          [
            ['image', 'image/png', 'user_upload'],
            ['animated_image', 'image/gif', 'user_upload'],
          ],
        );
        for (const a of training.media_assets) assert.ok(existsSync(mediaFile(bench, a.local_rel_path)), a.local_rel_path);
        assert.deepEqual(
          training.phases.map((p) => [p.label, p.hint, p.duration_secs, p.cue, p.media_id ?? null]),
          [
            ['Desk stretch', '', 30, 'focus', null],
            ['Breathe out', 'Slowly, through the mouth', 15, 'relax', training.media_assets[1].id],
          ],
        );
        // The dropped file went by path, the picked one as raw bytes.
        const log = await bench.log();
        assert.deepEqual(
          log.filter((c) => c.command.startsWith('import_user_media')).map((c) => [c.command, c.ok]),
          [
            ['import_user_media_path', true],
            ['import_user_media_raw', true],
          ],
        );

        const row = page.locator(`[data-testid="task-row"][data-task-id="${task.id}"]`);
        await row.waitFor();
        assert.equal((await row.getByTestId('task-row-guided').textContent()).trim(), '2 steps × 2');
        assert.match(await row.textContent(), /2 media/);
        await screenshot(page, 'page-schedule-custom-en.png', page.getByTestId('schedule-custom'));
      },
    );
  });

  it('edits the reminder and deletes it; the picture no other task uses goes with it', async () => {
    await withSchedule({ settings: settingsIn('en'), tasks: tasksWithEnabled([]) }, async ({ bench, tab, page }) => {
      const picture = pictureFile('plant.png', [120, 90, 40], [240, 226, 200]);
      const asset = await bench.invoke('import_user_media_path', { sourcePath: picture });
      const saved = await bench.invoke('save_task', {
        task: {
          id: '',
          builtin: false,
          kind: 'custom',
          title: 'Water the plant',
          subtitle: 'Two glasses',
          icon: 'bell',
          enabled: true,
          trigger: { type: 'interval', every_minutes: 45, reset_on_idle: true },
          popup_intensity: 'hud',
          sound: 'drop',
          selected_mode_id: null,
          custom_workout: null,
          water_ml_step: null,
          custom_training: {
            mode: 'guided',
            media_assets: [asset],
            cycles: 1,
            phases: [{ id: 'phase-1', label: 'Fill', hint: '', duration_secs: 20, cue: 'focus', media_id: null }],
          },
          daily_goal: null,
        },
      });
      const id = saved.at(-1).id;
      const row = page.locator(`[data-testid="task-row"][data-task-id="${id}"]`);
      await row.waitFor();

      await row.getByRole('button', { name: 'Edit · Water the plant' }).click();
      const editor = page.getByTestId('task-editor');
      await page.getByRole('dialog', { name: 'Edit Rule · Water the plant' }).waitFor();
      await editor.getByTestId('editor-title').fill('Water the plants');
      await editor.getByTestId('editor-trigger-type').getByText('Fixed Time').click();
      await editor.getByTestId('editor-time-to-add').fill('08:15');
      await editor.getByTestId('editor-add-time').click();
      await editor.getByRole('button', { name: 'Sat' }).click();

      // A value outside a field's limits stops the save at the form.
      await editor.getByTestId('editor-step-secs').fill('601');
      await editor.getByTestId('editor-save').click();
      await tab.settle();
      assert.equal(tab.count('save_task'), 0);
      assert.equal(await editor.getByTestId('editor-step-secs').evaluate((el) => el.validity.rangeOverflow), true);
      await editor.getByTestId('editor-step-secs').fill('25');
      await editor.getByTestId('editor-title').press('Enter');
      await editor.waitFor({ state: 'detached' });
      await tab.settle();

      const edited = storedTasks(bench).find((t) => t.id === id);
      assert.equal(edited.title, 'Water the plants');
      assert.deepEqual(edited.trigger, {
        type: 'fixed_time',
        times: ['08:15', '10:30', '15:30'],
        weekdays: [1, 2, 3, 4, 5, 6],
      });
      assert.equal(edited.custom_training.phases[0].duration_secs, 25);
      assert.equal(tab.count('save_task'), 1);
      assert.equal(storedTasks(bench).findIndex((t) => t.id === id), storedTasks(bench).length - 1);

      const file = mediaFile(bench, asset.local_rel_path);
      assert.ok(existsSync(file));
      await row.getByRole('button', { name: 'Delete · Water the plants' }).click();
      await row.waitFor({ state: 'detached' });
      await tab.settle();
      assert.equal(
        storedTasks(bench).some((t) => t.id === id),
        false,
      );
      assert.equal(existsSync(file), false, 'the picture was used by no other task');
      assert.ok(await page.getByText('No custom rules yet').isVisible());
    });
  });

  it('applies a care plan: tasks.json holds exactly its built-in tasks on, the rest untouched', async () => {
    const preset = {
      id: 'preset-walk-restroom',
      builtin: false,
      kind: 'custom',
      title: 'Step Away Break',
      subtitle: 'Leave the desk briefly for water and circulation',
      icon: 'walk_break',
      enabled: true,
      trigger: { type: 'interval', every_minutes: 100, reset_on_idle: true },
      popup_intensity: 'hud',
      sound: 'bowl',
      selected_mode_id: null,
      custom_workout: null,
      water_ml_step: null,
    };
    const before = [...tasksWithEnabled(['builtin-eye-rest', 'builtin-wrist', 'builtin-kegel']), preset];
    await withSchedule({ settings: settingsIn('en'), tasks: before }, async ({ bench, tab, page }) => {
      const card = page.locator('[data-testid="care-plan"][data-plan-id="plan-lumbar-legs"]');
      await card.getByRole('button', { name: 'Apply Plan · Lumbar & Leg Relief' }).click();
      await eventually(async () => assert.equal(await card.getAttribute('data-current'), 'true'));
      await tab.settle();

      const wanted = new Set([
        'builtin-standing',
        'builtin-hip-flexor',
        'builtin-ankle-pump',
        'builtin-eye-rest',
        'builtin-hydration',
      ]);
      const after = storedTasks(bench);
      assert.deepEqual(
        after.map((t) => t.id),
        before.map((t) => t.id),
        'same tasks, same order',
      );
      for (const task of after) {
        const old = before.find((t) => t.id === task.id);
        if (!task.builtin) assert.deepEqual(task, old, `${task.id} is not the plan's`);
        else assert.deepEqual(task, { ...old, enabled: wanted.has(task.id) }, task.id);
      }
      // Only the tasks whose state differed were sent, one save each.
      const sent = tab.commands.filter((c) => c.command === 'save_task').map((c) => c.args.task.id);
      assert.deepEqual(sent.sort(), ['builtin-ankle-pump', 'builtin-hip-flexor', 'builtin-hydration', 'builtin-kegel', 'builtin-standing', 'builtin-wrist'].sort());
      assert.equal((await card.getByRole('button').textContent()).trim(), 'Active Plan');
      assert.equal(await card.getByRole('button').isDisabled(), true);

      // The enabled-only filter shows what the plan left on.
      await page.getByTestId('schedule-filter').getByText('Active (5)').click();
      const rows = await page.locator('[data-testid="schedule-builtin"] [data-testid="task-row"]').evaluateAll((els) =>
        els.map((el) => el.dataset.taskId),
      );
      assert.deepEqual(rows.sort(), [...wanted].sort());
    });
  });

  it('in Chinese: the tab, a new rule in the editor, and the studio', async () => {
    await withSchedule(
      { settings: settingsIn('zh-CN'), tasks: tasksWithEnabled(['builtin-eye-rest', 'builtin-cervical', 'builtin-hydration']) },
      async ({ bench, tab, page }) => {
        await screenshot(page, 'page-schedule-zh.png');
        await page.getByTestId('schedule-new-rule').click();
        const picture = pictureFile('zh.png', [43, 100, 134], [231, 239, 244]);
        await fillGuidedRule(page, bench, {
          title: '午后拉伸',
          note: '肩颈放松',
          picture,
          step: '缓慢呼气',
          hint: '用嘴慢慢呼出',
        });
        const popup = page.getByTestId('editor-popup-mode');
        assert.deepEqual(await popup.locator('option').allTextContents(), ['右下角悬浮卡', '全屏沉浸遮罩']);
        await tab.settle();
        await editorScreenshot(page, 'page-editor-zh.png');
        await page.getByTestId('editor-save').click();
        await page.getByTestId('task-editor').waitFor({ state: 'detached' });
        await tab.settle();
        assert.equal(storedTasks(bench).at(-1).title, '午后拉伸');

        await page.getByTestId('tab-workouts').click();
        await page.getByTestId('studio-tab').waitFor();
        await tab.settle();
        await screenshot(page, 'page-studio-zh.png');
      },
    );
  });
});

describe('the studio', () => {
  it('stores the custom rhythm as whole numbers in range, sets a default and starts a routine', async () => {
    await withSchedule(
      { settings: settingsIn('en'), tasks: tasksWithEnabled(['builtin-kegel']) },
      async ({ bench, tab, page }) => {
        await page.getByTestId('studio-filter').getByText('Seated · Discreet (7)').click();
        await page.locator('[data-testid="studio-kind"][data-kind="kegel"]').click();
        const kegel = () => storedTasks(bench).find((t) => t.id === 'builtin-kegel');

        for (const [label, text] of [
          ['Contract(s)', '2.5'],
          ['Hold(s)', ''],
          ['Cycles', '45'],
        ]) {
          await page.getByLabel(label).fill(text);
          await page.getByLabel(label).blur();
        }
        await tab.settle();
        assert.deepEqual(kegel().custom_workout, { contract_secs: 2, hold_secs: 0, relax_secs: 4, cycles: 30 });
        assert.equal(kegel().selected_mode_id, 'kegel-custom');
        const custom = page.locator('[data-testid="studio-routine"][data-routine="kegel-custom"]');
        assert.equal((await custom.getByTestId('studio-routine-summary').textContent()).trim(), '2s · 0s · 4s × 30');
        assert.equal(await custom.getAttribute('data-default'), 'true');
        // Every save the page sent was one the native side accepted.
        assert.ok((await bench.log()).filter((c) => c.command === 'save_task').every((c) => c.ok === true));

        const quick = page.locator('[data-testid="studio-routine"][data-routine="kegel-quick"]');
        await quick.getByTestId('studio-set-default').click();
        await eventually(() => assert.equal(kegel().selected_mode_id, 'kegel-quick'));
        await quick.getByTestId('studio-start').click();
        await tab.settle();
        const popup = await bench.invoke('get_active_popup');
        assert.equal(popup.task.id, 'builtin-kegel');
        assert.equal(popup.preview_only, true);

        await page.getByTestId('studio-privacy').click();
        await screenshot(page, 'page-studio-privacy-en.png');
        await page.getByTestId('studio-privacy').click();
        await page.getByTestId('studio-filter').getByText('Browse 6 Body Areas').click();
        await screenshot(page, 'page-studio-en.png');
        await screenshot(page, 'page-studio-routines-en.png', page.getByTestId('studio-routines'));
      },
      'workouts',
    );
  });
});
