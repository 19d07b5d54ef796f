// The dashboard in chromium against the real native side: the data it loads,
// the events it reacts to, the language switch and the sidebar's counts.
//
// The page's hooks: tabs "tab-today" ... "tab-settings" (the active one with
// aria-current="page"), "reminders-count", "update-badge", "lang-zh" and
// "lang-en", "app-version", and "tab-placeholder" for a tab whose screen is
// still its title only.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  artifactsDir,
  dashboardLoaded,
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

const TABS = ['today', 'reminders', 'workouts', 'stats', 'settings'];
const english = () => ({ ...defaultSettings(), language: 'en' });
const CJK = /[\u4e00-\u9fff]/;

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

/**
 * Runs `body` with a bench on a fresh folder holding `fixture` and the
 * dashboard open on it and loaded (see withBenchPage).
 */
const withDashboard = (fixture, body, { scheduler = false } = {}) =>
  withBenchPage(browser, { fixture, scheduler, ready: dashboardLoaded }, body);

async function currentTab(page) {
  const current = [];
  for (const id of TABS) {
    if ((await page.getByTestId(`tab-${id}`).getAttribute('aria-current')) === 'page') current.push(id);
  }
  return current;
}

async function screenshot(page, name) {
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: path.join(artifactsDir(), name) });
}

describe('the dashboard', () => {
  it('loads the bootstrap data: the version, the enabled-task count, no update badge', async () => {
    const tasks = tasksWithEnabled(['builtin-eye-rest', 'builtin-hydration', 'builtin-kegel']);
    await withDashboard({ settings: english(), tasks }, async ({ bench, tab, page }) => {
      const data = await bench.invoke('get_bootstrap_data');
      assert.equal((await page.getByTestId('app-version').textContent()).trim(), `v${data.app_version}`);
      assert.equal((await page.getByTestId('reminders-count').textContent()).trim(), '3');
      assert.equal(await page.getByTestId('update-badge').count(), 0);
      for (const id of TABS) assert.equal(await page.getByTestId(`tab-${id}`).count(), 1, `tab ${id}`);
      assert.deepEqual(await currentTab(page), ['today']);
      assert.equal(await page.locator('#root [lang]').first().getAttribute('lang'), 'en');
      assert.ok(tab.count('get_bootstrap_data') >= 1);
      // Nothing but loading happened: no command changed anything.
      assert.deepEqual(
        [...new Set(tab.commands.map((c) => c.command))].filter((c) => c !== 'get_bootstrap_data'),
        [],
      );
    });
  });

  it('counts follow the data: none shown with no task on, then the count after a change elsewhere', async () => {
    await withDashboard({ settings: english(), tasks: tasksWithEnabled([]) }, async ({ bench, tab, page }) => {
      assert.equal(await page.getByTestId('reminders-count').count(), 0);
      await tab.settle();
      const loads = tab.count('get_bootstrap_data');

      // Another window (here the test) turns two tasks on; the command
      // announces the change and the dashboard loads again.
      const { tasks } = await bench.invoke('get_bootstrap_data');
      for (const id of ['builtin-wrist', 'builtin-breathing']) {
        const task = tasks.find((t) => t.id === id);
        await bench.invoke('save_task', { task: { ...task, enabled: true } });
      }
      await eventually(async () => assert.equal((await page.getByTestId('reminders-count').textContent()).trim(), '2'));
      await tab.settle();
      assert.ok(tab.count('get_bootstrap_data') > loads);
      assert.equal(await page.getByTestId('update-badge').count(), 0);

      // A failed update check is stored too, and shows no badge.
      const info = await bench.invoke('check_app_update');
      assert.equal(info.update_available, false);
      await tab.settle();
      assert.equal(await page.getByTestId('update-badge').count(), 0);
    });
  });

  it('a scheduler tick replaces the held snapshot without loading again', async () => {
    await withDashboard({ settings: english() }, async ({ bench, tab, page }) => {
      await tab.settle();
      await tab.listening('scheduler-tick');
      const loads = tab.count('get_bootstrap_data');
      const { scheduler } = await bench.invoke('get_bootstrap_data');

      // The overview shows the snapshot's countdown.
      const countdown = page.getByTestId('next-countdown');
      for (const [seconds, shown] of [
        [4321, '1h 12m'],
        [1234, '20:34'],
      ]) {
        await bench.emit('scheduler-tick', { ...scheduler, nearest_seconds: seconds });
        await eventually(async () => assert.equal(await countdown.textContent(), shown), 5_000);
      }
      await tab.settle();
      assert.equal(tab.count('get_bootstrap_data'), loads, 'a tick loads nothing');
    });
  });

  it('real ticks from the reminder loop reach the page and load nothing', async () => {
    await withDashboard(
      { settings: english() },
      async ({ bench, tab }) => {
        await tab.settle();
        await tab.listening('scheduler-tick');
        const loads = tab.count('get_bootstrap_data');
        const before = (await bench.status()).emitted['scheduler-tick'] ?? 0;
        await eventually(async () => {
          assert.ok(((await bench.status()).emitted['scheduler-tick'] ?? 0) >= before + 3);
        }, 15_000);
        await tab.settle();
        assert.equal(tab.count('get_bootstrap_data'), loads);
      },
      { scheduler: true },
    );
  });

  it('"state-changed" loads the data again, exactly once', async () => {
    await withDashboard({ settings: english() }, async ({ bench, tab }) => {
      await tab.settle();
      await tab.listening('state-changed');
      const loads = tab.count('get_bootstrap_data');
      await bench.emit('state-changed');
      await eventually(() => assert.equal(tab.count('get_bootstrap_data'), loads + 1));
      await tab.settle(600);
      assert.equal(tab.count('get_bootstrap_data'), loads + 1);
    });
  });

  it('"navigate-to-updater" opens settings and loads again; "navigate-to-workout" opens the studio', async () => {
    await withDashboard({ settings: english() }, async ({ bench, tab, page }) => {
      await tab.settle();
      await tab.listening('navigate-to-updater');
      await tab.listening('navigate-to-workout');
      const loads = tab.count('get_bootstrap_data');

      await bench.emit('navigate-to-updater');
      await eventually(async () => assert.deepEqual(await currentTab(page), ['settings']));
      await eventually(() => assert.equal(tab.count('get_bootstrap_data'), loads + 1));

      await bench.emit('navigate-to-workout', '');
      await tab.settle();
      assert.deepEqual(await currentTab(page), ['settings'], 'an empty kind changes nothing');

      await bench.emit('navigate-to-workout', 'kegel');
      await eventually(async () => assert.deepEqual(await currentTab(page), ['workouts']));
      await tab.settle();
      assert.equal(tab.count('get_bootstrap_data'), loads + 1, 'opening a kind loads nothing');
    });
  });

  it('opens on the studio when the program was asked for a kind before the page loaded', async () => {
    const bench = await startBench(makeDataDir({ settings: english() }));
    let tab;
    try {
      // No dashboard is open: the program builds its window and keeps the kind.
      await bench.invoke('open_dashboard_from_hud', { kind: 'kegel' });
      await eventually(async () => assert.ok((await bench.status()).window_log.includes('build main')));
      tab = await openPage(browser, bench);
      await dashboardLoaded(tab);
      await eventually(async () => assert.deepEqual(await currentTab(tab.page), ['workouts']));
      assert.deepEqual(tab.problems, []);
    } finally {
      await tab?.close();
      await bench.dispose();
    }
  });

  it('each tab becomes the current one; a placeholder is titled with the tab label', async () => {
    await withDashboard({ settings: english(), tasks: tasksWithEnabled(['builtin-eye-rest']) }, async ({ page }) => {
      for (const id of [...TABS].reverse()) {
        const button = page.getByTestId(`tab-${id}`);
        await button.click();
        await eventually(async () => assert.deepEqual(await currentTab(page), [id]));
        const placeholder = page.getByTestId('tab-placeholder');
        if ((await placeholder.count()) > 0) {
          const title = (await placeholder.textContent()).trim();
          assert.ok(title.length > 0);
          assert.ok((await button.textContent()).trim().startsWith(title), `tab ${id} is titled "${title}"`);
        }
      }
    });
  });
});

describe('the language switch', () => {
  it('sends one update_settings with only the language changed, saves it, and shows the other texts', async () => {
    // Values the page does not show must come back unchanged.
    const settings = {
      ...defaultSettings(),
      language: 'zh-CN',
      idle_threshold_secs: 420,
      sound_volume: 0.35,
      privacy_mode: true,
      show_menubar_timer: false,
    };
    await withDashboard(
      { settings, tasks: tasksWithEnabled(['builtin-eye-rest', 'builtin-hydration']) },
      async ({ bench, tab, page }) => {
        const held = (await bench.invoke('get_bootstrap_data')).settings;
        assert.equal(held.privacy_mode, true);
        const zhLabel = (await page.getByTestId('tab-reminders').textContent()).trim();
        assert.match(zhLabel, CJK);
        assert.equal(await page.locator('#root [lang]').first().getAttribute('lang'), 'zh-CN');
        await tab.settle();
        await screenshot(page, 'page-dashboard-zh.png');

        // The current language: nothing is sent.
        await page.getByTestId('lang-zh').click();
        await tab.settle();
        assert.equal(tab.count('update_settings'), 0);

        await page.getByTestId('lang-en').click();
        await eventually(() => assert.equal(readStore(bench.dataDir, 'settings.json').language, 'en'));
        await eventually(async () =>
          assert.equal(await page.locator('#root [lang]').first().getAttribute('lang'), 'en'),
        );
        await tab.settle();
        const sent = tab.commands.filter((c) => c.command === 'update_settings');
        assert.equal(sent.length, 1);
        assert.deepEqual(sent[0].args, { newSettings: { ...held, language: 'en' } });
        assert.deepEqual(readStore(bench.dataDir, 'settings.json'), { ...held, language: 'en' });
        const enLabel = (await page.getByTestId('tab-reminders').textContent()).trim();
        assert.notEqual(enLabel, zhLabel);
        assert.match(enLabel, /[A-Za-z]/);
        assert.doesNotMatch(enLabel, CJK);
        assert.equal((await page.getByTestId('reminders-count').textContent()).trim(), '2');
        await screenshot(page, 'page-dashboard-en.png');

        await page.getByTestId('lang-en').click();
        await tab.settle();
        assert.equal(tab.count('update_settings'), 1, 'choosing the current language sends nothing');

        await page.getByTestId('lang-zh').click();
        await eventually(() => assert.equal(readStore(bench.dataDir, 'settings.json').language, 'zh-CN'));
        await eventually(async () =>
          assert.equal((await page.getByTestId('tab-reminders').textContent()).trim(), zhLabel),
        );
        await tab.settle();
        assert.equal(tab.count('update_settings'), 2);

        // The program's own record agrees with what the page sent.
        const received = (await bench.log()).filter((c) => c.command === 'update_settings');
        assert.deepEqual(
          received.map((c) => [c.window, c.args.newSettings.language, c.ok]),
          [
            ['main', 'en', true],
            ['main', 'zh-CN', true],
          ],
        );
      },
    );
  });
});
