// The overview, analytics and settings tabs in chromium against the real
// native side: each control changes the right store on disk, native events
// bring the tab up to date, downloads carry the bytes the page built, and
// both languages render (screenshots of each tab in each language go to the
// artifacts folder).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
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

// The page runs in UTC (see openPage); the bench and these tests use the same
// zone, so that all three agree on which day is today.
process.env.TZ = 'UTC';

const CJK = /[\u4e00-\u9fff]/;
const settingsIn = (language, extra = {}) => ({ ...defaultSettings(), language, ...extra });

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

/** The local date of now, as the native side keys its statistics. */
function todayKey(offsetDays = 0) {
  const d = new Date();
  d.setDate(d.getDate() + offsetDays);
  const pad = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** A day of statistics as the native side writes it. */
function day(date, counts = {}) {
  return {
    date,
    water_ml: 0,
    completed_total: 0,
    eye_rest_count: 0,
    cervical_count: 0,
    wrist_count: 0,
    upper_back_count: 0,
    standing_count: 0,
    kegel_count: 0,
    calf_raise_count: 0,
    breathing_count: 0,
    micro_check_count: 0,
    chair_squat_count: 0,
    hip_flexor_count: 0,
    thoracic_rotation_count: 0,
    ankle_pump_count: 0,
    custom_count: 0,
    active_seconds_trained: 0,
    hourly_counts: new Array(24).fill(0),
    logs: [],
    progress_ledger: {},
    ...counts,
  };
}

/**
 * Runs `body` with a bench on a fresh folder holding `fixture` and the
 * dashboard open on `tab` and loaded (see withBenchPage).
 */
function withTab(tabId, fixture, body, { viewport } = {}) {
  const ready = async (tab) => {
    await dashboardLoaded(tab);
    await tab.page.getByTestId(`tab-${tabId}`).click();
    await tab.settle();
  };
  return withBenchPage(browser, { fixture, page: { viewport }, ready }, body);
}

async function screenshot(page, name) {
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: path.join(artifactsDir(), name), fullPage: true });
}

/** Lets the tab's whole column show in one picture (the main area scrolls by itself). */
async function showWholeTab(page) {
  await page.addStyleTag({ content: '[data-testid="dashboard-shell"]{height:auto!important;min-height:100vh}' });
}

const switchState = async (page, testId) =>
  page.getByTestId(testId).getByRole('switch').getAttribute('aria-checked');

/** Saves the download the click starts; resolves to its suggested name and bytes. */
async function download(page, click) {
  const [dl] = await Promise.all([page.waitForEvent('download'), click()]);
  const file = await dl.path();
  return { name: dl.suggestedFilename(), bytes: readFileSync(file) };
}

describe('the overview', () => {
  it('logs water to stats.json, pauses, switches full-screen quiet in settings.json, and follows ticks', async () => {
    const tasks = tasksWithEnabled(['builtin-eye-rest', 'builtin-hydration', 'builtin-cervical']);
    await withTab('today', { settings: settingsIn('en'), tasks }, async ({ bench, tab, page }) => {
      const quick = page.getByTestId('water-quick');
      assert.deepEqual(await quick.allTextContents(), ['+150 ml', '+200 ml', '+300 ml']);
      await quick.nth(1).click();
      await eventually(() => assert.equal(readStore(bench.dataDir, 'stats.json')[todayKey()]?.water_ml, 200));
      await eventually(async () =>
        assert.match(await page.getByTestId('water-amount').textContent(), /^200\s*\/ 2000 ml$/),
      );

      assert.equal(await switchState(page, 'fullscreen-dnd'), 'true');
      await page.getByTestId('fullscreen-dnd').getByRole('switch').click();
      await eventually(() => assert.equal(readStore(bench.dataDir, 'settings.json').smart_fullscreen_dnd, false));
      await eventually(async () => assert.equal(await switchState(page, 'fullscreen-dnd'), 'false'));

      await page.getByTestId('pause-30').click();
      await page.getByTestId('resume-now').waitFor();
      assert.match(await page.getByTestId('scheduler-status-text').textContent(), /^Paused · (30:00|29:5\d)$/);
      await page.getByTestId('resume-now').click();
      await page.getByTestId('pause-30').waitFor();
      await tab.settle();

      // A tick changes the countdown in place, loading nothing.
      await tab.listening('scheduler-tick');
      const loads = tab.count('get_bootstrap_data');
      const { scheduler } = await bench.invoke('get_bootstrap_data');
      await bench.emit('scheduler-tick', { ...scheduler, nearest_seconds: 3900, system_idle_secs: 17 });
      await eventually(async () => assert.equal(await page.getByTestId('next-countdown').textContent(), '1h 05m'));
      assert.equal(await page.getByTestId('scheduler-status-text').textContent(), 'Active · Idle 17s');
      await tab.settle();
      assert.equal(tab.count('get_bootstrap_data'), loads);

      // Water logged elsewhere (the tray) reaches the page through "state-changed".
      await bench.invoke('quick_log_water', { ml: 300 });
      await eventually(async () =>
        assert.match(await page.getByTestId('water-amount').textContent(), /^500\s*\/ 2000 ml$/),
      );
    });
  });

  for (const language of ['en', 'zh-CN']) {
    it(`renders in ${language}`, async () => {
      const tasks = tasksWithEnabled(['builtin-eye-rest', 'builtin-hydration', 'builtin-cervical', 'builtin-kegel']);
      const files = {
        'stats.json': JSON.stringify({ [todayKey()]: day(todayKey(), { completed_total: 3, cervical_count: 2, eye_rest_count: 1, water_ml: 450 }) }),
      };
      await withTab(
        'today',
        { settings: settingsIn(language), tasks, files },
        async ({ page }) => {
          const title = await page.getByRole('heading', { level: 1 }).textContent();
          assert.equal(title, language === 'en' ? 'Overview' : '概览');
          assert.equal(await page.getByTestId('zone-card').count(), 6);
          assert.equal(await page.getByTestId('queue-row').count(), 4);
          const zone = await page.getByTestId('zone-card').first().textContent();
          if (language === 'en') assert.doesNotMatch(zone, CJK);
          else assert.match(zone, CJK);
          await showWholeTab(page);
          await screenshot(page, `tab-overview-${language}.png`);
        },
      );
    });
  }
});

describe('the analytics tab', () => {
  it('logs a session by hand into stats.json and shows it after the reload', async () => {
    await withTab('stats', { settings: settingsIn('en') }, async ({ bench, page }) => {
      assert.equal(await page.getByTestId('card-sets-value').textContent(), '0');
      await page.getByTestId('log-session').click();
      const dialog = page.getByRole('dialog');
      await dialog.getByLabel('Module').selectOption('kegel');
      assert.equal(await dialog.getByLabel('Duration (seconds)').inputValue(), '72');
      await dialog.getByRole('button', { name: 'Save' }).click();
      await dialog.waitFor({ state: 'detached' });
      const today = readStore(bench.dataDir, 'stats.json')[todayKey()];
      assert.equal(today.kegel_count, 1);
      assert.equal(today.active_seconds_trained, 72);
      assert.equal(today.logs.at(-1).mode_name, 'Manual');
      await eventually(async () => assert.equal(await page.getByTestId('card-sets-value').textContent(), '1'));

      // Above the limit the form refuses and nothing is sent.
      await page.getByTestId('log-session').click();
      await dialog.getByLabel('Duration (seconds)').fill('1801');
      await dialog.getByRole('button', { name: 'Save' }).click();
      await dialog.getByRole('button', { name: 'Cancel' }).click();
      assert.equal(readStore(bench.dataDir, 'stats.json')[todayKey()].kegel_count, 1);
    });
  });

  it('exports the CSV as a download; the notice waits for the host; keys that are not dates stay out', async () => {
    const history = {
      [todayKey(-2)]: day(todayKey(-2), { completed_total: 2, cervical_count: 2, water_ml: 1500 }),
      [todayKey(-1)]: day(todayKey(-1), { completed_total: 1, wrist_count: 1 }),
      notes: day('notes', { completed_total: 40 }),
    };
    await withTab(
      'stats',
      { settings: settingsIn('en'), files: { 'stats.json': JSON.stringify(history) } },
      async ({ bench, page }) => {
        assert.equal(await page.getByTestId('card-streak-value').textContent(), '2');
        assert.equal(await page.getByTestId('card-streak-foot').textContent(), 'Best 2d · 2d active');

        const csv = await download(page, () => page.getByTestId('export-csv').click());
        assert.equal(csv.name, `morvanith-stats-${todayKey()}.csv`);
        assert.deepEqual([...csv.bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
        const lines = csv.bytes.subarray(3).toString('utf8').split('\n');
        assert.equal(lines.length, 4);
        assert.match(lines[0], /^Date,Total,Seconds,Water\(ml\),Cervical,/);
        assert.equal(lines[1], `${todayKey(-2)},2,0,1500,2,0,0,0,0,0,0,0,0,0,0,0,0,0`);
        assert.equal(lines[2], `${todayKey(-1)},1,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0`);
        assert.ok(lines[3].startsWith(`${todayKey()},`));
        assert.ok(lines.every((l) => l.split(',').length === 18));

        const notice = page.getByTestId('analytics-notice');
        await page.waitForTimeout(300);
        assert.equal(await notice.count(), 0, 'no notice before the host reports the file saved');
        await bench.emit('download-finished', { file_name: csv.name, ok: true, path: `/tmp/${csv.name}` }, 'main');
        await eventually(async () => assert.equal(await notice.textContent(), 'CSV exported'));

        const again = await download(page, () => page.getByTestId('export-csv').click());
        await bench.emit('download-finished', { file_name: again.name, ok: false, error: 'No space left on device' }, 'main');
        await eventually(async () =>
          assert.equal(
            await page.getByRole('alert').textContent(),
            `${again.name} could not be saved: No space left on device`,
          ),
        );
      },
    );
  });

  for (const language of ['en', 'zh-CN']) {
    it(`renders in ${language}`, async () => {
      const history = {};
      for (let back = 1; back <= 60; back += 1) {
        const key = todayKey(-back);
        const n = (back * 7) % 11;
        history[key] = day(key, {
          completed_total: n,
          cervical_count: n % 3,
          eye_rest_count: n % 4,
          wrist_count: n % 2,
          calf_raise_count: n % 5 === 0 ? 1 : 0,
          water_ml: 400 + ((back * 137) % 1800),
          active_seconds_trained: n * 40,
          hourly_counts: Array.from({ length: 24 }, (_, h) => (h >= 9 && h <= 18 ? (h + back) % 3 : 0)),
        });
      }
      const files = { 'stats.json': JSON.stringify(history) };
      await withTab('stats', { settings: settingsIn(language), files }, async ({ page }) => {
        const heading = await page.getByRole('heading', { level: 1 }).textContent();
        assert.equal(heading, language === 'en' ? 'Analytics' : '统计');
        assert.equal(await page.getByTestId('heat-cell').count(), 112);
        assert.equal(await page.getByTestId('breakdown-row').count(), 13);
        await showWholeTab(page);
        await screenshot(page, `tab-analytics-${language}.png`);
        await page.getByRole('button', { name: language === 'en' ? 'Water' : '饮水' }).click();
        await page.getByTestId('goal-line').waitFor();
        await page.getByTestId('log-session').click();
        await screenshot(page, `tab-analytics-log-${language}.png`);
      });
    });
  }
});

describe('the settings tab', () => {
  it('saves each row into settings.json; the water goal once when editing ends; quick changes all kept', async () => {
    await withTab('settings', { settings: settingsIn('en') }, async ({ bench, tab, page }) => {
      const stored = () => readStore(bench.dataDir, 'settings.json');
      await page.getByTestId('pref-privacy').getByRole('switch').click();
      await page.getByTestId('pref-menubar').getByRole('switch').click();
      await page.getByRole('button', { name: '10 min' }).click();
      await eventually(() =>
        assert.deepEqual(
          [stored().privacy_mode, stored().show_menubar_timer, stored().idle_threshold_secs],
          [true, false, 600],
        ),
      );
      await tab.settle();

      const goal = page.getByTestId('pref-water-goal');
      const before = tab.count('update_settings');
      await goal.fill('');
      await goal.pressSequentially('3000');
      await page.waitForTimeout(200);
      assert.equal(tab.count('update_settings'), before, 'nothing is saved while typing');
      await goal.press('Tab');
      await eventually(() => assert.equal(stored().daily_water_goal_ml, 3000));
      await goal.fill('300');
      await goal.press('Enter');
      await eventually(() => assert.equal(stored().daily_water_goal_ml, 800));
      await eventually(async () => assert.equal(await goal.inputValue(), '800'));
      await tab.settle();
      assert.equal(tab.count('update_settings'), before + 2);

      await page.getByTestId('pref-autostart').getByRole('switch').click();
      await eventually(() => assert.equal(stored().autostart, true));
      const log = (await bench.log()).map((c) => c.command);
      assert.ok(log.lastIndexOf('autostart_enable') < log.lastIndexOf('update_settings'));
      assert.equal(await bench.invoke('autostart_is_enabled'), true);

      // A change made elsewhere reaches the page through "state-changed".
      await tab.settle();
      await bench.invoke('update_settings', { newSettings: { ...stored(), sound_enabled: false } });
      await eventually(async () => assert.equal(await page.getByTestId('pref-volume').isDisabled(), true));
    });
  });

  it('downloads the backup the native side exports; update check and progress show in the card', async () => {
    await withTab('settings', { settings: settingsIn('en') }, async ({ bench, tab, page }) => {
      const backup = await download(page, () => page.getByTestId('export-backup').click());
      assert.match(backup.name, /^morvanith-backup-\d{4}-\d{2}-\d{2}\.json$/);
      assert.equal(backup.name.slice(17, 27), new Date().toISOString().slice(0, 10));
      const saved = JSON.parse(backup.bytes.toString('utf8'));
      const fresh = JSON.parse(await bench.invoke('export_backup_json'));
      delete saved.exported_at;
      delete fresh.exported_at;
      assert.deepEqual(saved, fresh);
      await bench.emit('download-finished', { file_name: backup.name, ok: false, error: 'Permission denied' }, 'main');
      await eventually(async () =>
        assert.equal(
          await page.getByTestId('settings-message').textContent(),
          `${backup.name} could not be saved: Permission denied`,
        ),
      );

      // The bench has no network: the check answers with a hint, not an error.
      await page.getByTestId('check-update').click();
      await page.getByTestId('update-result').waitFor();
      assert.match(await page.getByTestId('update-result').textContent(), /Checked \d{2}:\d{2}:\d{2}$/);
      assert.equal(await page.getByTestId('update-error').count(), 0);

      await tab.listening('updater-progress');
      await bench.emit('updater-progress', {
        phase: 'downloading',
        downloaded_bytes: 5242880,
        total_bytes: 10485760,
        percent: 50,
      });
      await eventually(async () =>
        assert.equal(await page.getByTestId('update-progress-amount').textContent(), '5.00 MB / 10.00 MB (50%)'),
      );
      await showWholeTab(page);
      await screenshot(page, 'tab-settings-progress-en.png');
    });
  });

  for (const language of ['en', 'zh-CN']) {
    it(`renders in ${language}`, async () => {
      await withTab('settings', { settings: settingsIn(language) }, async ({ page }) => {
        const heading = await page.getByRole('heading', { level: 1 }).textContent();
        assert.equal(heading, language === 'en' ? 'Settings' : '设置');
        const label = await page.getByTestId('preferences-card').textContent();
        // The language choice names Chinese in Chinese in both languages.
        if (language === 'en') assert.doesNotMatch(label.replace('中文', ''), CJK);
        else assert.match(label, CJK);
        await showWholeTab(page);
        await screenshot(page, `tab-settings-${language}.png`);
      });
    });
  }
});
