// Every tab at the smallest window (880x620), a middling one (1000x700) and a
// large one (1440x900), in both languages, with a user's rule whose title has
// no place to break: nothing runs out of its box or gives the page a
// horizontal scroll bar, the page's own texts are not cut, and buttons and
// badges keep their text on one line. Each tab opens at its top. Screenshots
// of every tab, whole, at each size go to the artifacts folder.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  artifactsDir,
  dashboardLoaded,
  defaultSettings,
  launchBrowser,
  makeDataDir,
  openPage,
  startBench,
  tasksWithEnabled,
  withBenchPage,
} from './bench.mjs';

process.env.TZ = 'UTC';

const SIZES = [
  { width: 880, height: 620 },
  { width: 1000, height: 700 },
  { width: 1440, height: 900 },
];
const TABS = ['today', 'reminders', 'workouts', 'stats', 'settings'];
const LONG_TITLE = 'Supercalifragilistic'.repeat(15);

function dateKey(offsetDays) {
  const d = new Date(Date.now() + offsetDays * 86_400_000);
  return d.toISOString().slice(0, 10);
}

function day(date, counts = {}) {
  return {
    date,
    water_ml: 0,
    completed_total: 0,
    custom_count: 0,
    active_seconds_trained: 0,
    hourly_counts: new Array(24).fill(0),
    logs: [],
    progress_ledger: {},
    ...counts,
  };
}

function fixture(language) {
  const tasks = tasksWithEnabled(['builtin-eye-rest', 'builtin-hydration', 'builtin-cervical', 'builtin-wrist']);
  tasks.push({
    id: 'custom-0long',
    builtin: false,
    kind: 'custom',
    title: LONG_TITLE,
    subtitle: LONG_TITLE,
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
      media_assets: [],
      cycles: 1,
      phases: [{ id: 'phase-1', label: LONG_TITLE, hint: '', duration_secs: 20, cue: 'focus', media_id: null }],
    },
    daily_goal: null,
  });
  const stats = {};
  for (let back = 30; back >= 0; back -= 1) {
    const date = dateKey(-back);
    stats[date] = day(date, {
      completed_total: back % 3,
      cervical_count: back % 3,
      water_ml: 300 + ((back * 137) % 1800),
      active_seconds_trained: (back % 3) * 48,
      logs:
        back === 0
          ? [{ time: '09:12', kind: 'custom', title: LONG_TITLE, mode_name: null, duration_secs: 0, water_ml: 0 }]
          : [],
    });
  }
  return {
    settings: { ...defaultSettings(), language, auto_check_updates: false },
    tasks,
    files: { 'stats.json': JSON.stringify(stats) },
  };
}

/**
 * What is wrong with the layout of the main area, as the page lays it out:
 * boxes whose content spills out of them, texts of the page cut with an
 * ellipsis, the labels of buttons and badges that take two lines, quick
 * amounts that need a second row, a heat map that leaves its card half empty.
 */
function audit(longTitle) {
  const main = document.querySelector('[data-testid="dashboard-main"]');
  const out = { scroll: [], spills: [], cut: [], wrapped: [], rows: [], empty: [] };
  // The quick water amounts share one row.
  const quick = [...main.querySelectorAll('[data-testid="water-quick"]')];
  if (new Set(quick.map((b) => Math.round(b.getBoundingClientRect().top))).size > 1) {
    out.rows.push(`water amounts on ${new Set(quick.map((b) => Math.round(b.getBoundingClientRect().top))).size} rows`);
  }
  // The heat map fills its card's width (less what its cells may not grow past).
  const heat = main.querySelector('[data-testid="heatmap"]');
  if (heat) {
    const card = heat.parentElement;
    const style = getComputedStyle(card);
    const room = card.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const width = heat.getBoundingClientRect().width;
    if (width < 0.9 * room && width < 600) out.empty.push(`heat map ${Math.round(width)} of ${Math.round(room)} px`);
  }
  if (main.scrollWidth > main.clientWidth + 1 || document.documentElement.scrollWidth > innerWidth + 1) {
    out.scroll.push(`${main.scrollWidth} > ${main.clientWidth}`);
  }
  const name = (el) =>
    `${el.tagName.toLowerCase()}[${el.dataset.testid ?? el.className.toString().slice(0, 40)}] "${(el.textContent ?? '')
      .trim()
      .slice(0, 40)}"`;
  for (const el of main.querySelectorAll('*')) {
    if (el instanceof SVGElement || el.getClientRects().length === 0) continue;
    const style = getComputedStyle(el);
    const text = (el.textContent ?? '').trim();
    if (style.overflowX === 'visible' && el.scrollWidth > el.clientWidth + 1 && el.clientWidth > 0) {
      out.spills.push(name(el));
    }
    if (style.textOverflow === 'ellipsis' && el.scrollWidth > el.clientWidth + 1 && !text.includes(longTitle)) {
      out.cut.push(name(el));
    }
    if (el.matches('.mv-btn-primary, .mv-btn-secondary, .mv-btn-ghost, .mv-badge, .mv-segmented-item')) {
      for (const node of el.childNodes) {
        if (node.nodeType !== Node.TEXT_NODE || !node.data.trim()) continue;
        const range = document.createRange();
        range.selectNodeContents(node);
        const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
        if (lines.size > 1) out.wrapped.push(name(el));
      }
    }
  }
  return out;
}

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

describe('the layout', () => {
  for (const language of ['en', 'zh-CN']) {
    for (const viewport of SIZES) {
      const size = `${viewport.width}x${viewport.height}`;
      it(`${language} at ${size}: every tab fits its window`, async () => {
        await withBenchPage(
          browser,
          { fixture: fixture(language), page: { viewport }, ready: dashboardLoaded },
          async ({ tab, page }) => {
            const faults = [];
            for (const id of TABS) {
              await page.getByTestId(`tab-${id}`).click();
              await tab.settle();
              await page.waitForTimeout(150);
              const found = await page.evaluate(audit, LONG_TITLE);
              for (const [kind, list] of Object.entries(found)) {
                for (const item of list) faults.push(`${id}: ${kind}: ${item}`);
              }
              await page.screenshot({ path: path.join(artifactsDir(), `layout-${language}-${size}-${id}.png`) });
              // The whole tab, the window grown to its height.
              const height = await page.evaluate(
                () => document.querySelector('[data-testid="dashboard-main"]').scrollHeight,
              );
              await page.setViewportSize({ width: viewport.width, height: Math.max(viewport.height, height) });
              await page.screenshot({ path: path.join(artifactsDir(), `layout-${language}-${size}-${id}-whole.png`) });
              await page.setViewportSize(viewport);
            }
            assert.deepEqual(faults, []);
          },
        );
      });
    }
  }

  it('the HUD’s water card keeps each button’s label on one line, in both languages', async () => {
    for (const language of ['en', 'zh-CN']) {
      const fixture = {
        settings: { ...defaultSettings(), language, auto_check_updates: false },
        tasks: tasksWithEnabled(['builtin-hydration']),
      };
      const page = { route: 'index.html#/hud', viewport: { width: 392, height: 520 } };
      const ready = (tab) => tab.listening('hud-payload-updated');
      await withBenchPage(browser, { fixture, page, ready }, async ({ bench, page }) => {
        await bench.invoke('trigger_task_now', { taskId: 'builtin-hydration', modeOverride: null });
        await page.getByTestId('water-block').waitFor();
        await page.waitForTimeout(250);
        const wrapped = await page.evaluate(() =>
          [...document.querySelectorAll('button')]
            .filter((b) =>
              [...b.childNodes].some((n) => {
                if (n.nodeType !== Node.TEXT_NODE || !n.data.trim()) return false;
                const range = document.createRange();
                range.selectNodeContents(n);
                return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size > 1;
              }),
            )
            .map((b) => b.textContent),
        );
        await page.screenshot({ path: path.join(artifactsDir(), `layout-hud-water-${language}.png`) });
        assert.deepEqual(wrapped, [], language);
      });
    }
  });

  it('a switch far down the schedule that fails says why in view, in the page’s language', async () => {
    // A task store that cannot be read is never replaced: every save fails with the system's reason.
    const dir = makeDataDir({ settings: { ...defaultSettings(), language: 'zh-CN', auto_check_updates: false } });
    mkdirSync(path.join(dir, 'tasks.json'));
    const bench = await startBench(dir);
    let tab;
    try {
      tab = await openPage(browser, bench, { viewport: SIZES[0] });
      await dashboardLoaded(tab);
      const { page } = tab;
      await page.getByTestId('tab-reminders').click();
      await tab.settle();
      const toggle = page.getByTestId('task-row-toggle').last().getByRole('switch');
      await toggle.scrollIntoViewIfNeeded();
      await toggle.click();
      const banner = page.getByTestId('schedule-error');
      await banner.waitFor();
      assert.match(await banner.textContent(), /^更改未能保存：.+/);
      const box = await banner.boundingBox();
      assert.ok(box.y >= 0 && box.y + box.height <= SIZES[0].height, `banner at ${box.y}`);
      await page.screenshot({ path: path.join(artifactsDir(), 'layout-schedule-error-zh-CN.png') });
    } finally {
      await tab?.close().catch(() => {});
      await bench.dispose();
    }
  });

  it('each tab opens at its top', async () => {
    await withBenchPage(
      browser,
      { fixture: fixture('en'), page: { viewport: SIZES[0] }, ready: dashboardLoaded },
      async ({ tab, page }) => {
        const main = page.getByTestId('dashboard-main');
        for (const [from, to] of [
          ['settings', 'workouts'],
          ['reminders', 'settings'],
          ['stats', 'today'],
        ]) {
          await page.getByTestId(`tab-${from}`).click();
          await tab.settle();
          await main.evaluate((el) => el.scrollTo(0, el.scrollHeight));
          assert.ok((await main.evaluate((el) => el.scrollTop)) > 0, `${from} scrolls`);
          await page.getByTestId(`tab-${to}`).click();
          await tab.settle();
          assert.equal(await main.evaluate((el) => el.scrollTop), 0, `${to} after ${from}`);
        }
      },
    );
  });
});
