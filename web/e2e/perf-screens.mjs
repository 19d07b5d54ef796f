// Figures for two screens, measured in chromium against the browser bench
// (not a test; it prints what it measured):
//
//  1. Opening the analytics tab with 400 full days of history: the time from
//     the click on the tab to the next paint, first open and median of reopens.
//  2. The overview and the schedule left open with the reminder loop ticking every second: the
//     page's main-thread work per second (script, style, layout) and the DOM
//     changes each tick causes; and the same on the settings tab, which does
//     not follow the ticks, for comparison.
//
//   MV_PAGE_BENCH=build/<tree>/tests/bench/morvanith_page_bench node e2e/perf-screens.mjs
import { rmSync } from 'node:fs';
import { defaultSettings, launchBrowser, makeDataDir, openPage, startBench, tasksWithEnabled } from './bench.mjs';

const DAYS = 400;
const REOPENS = 10;
const IDLE_SECONDS = 20;

const pad = (n) => String(n).padStart(2, '0');
const keyOf = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

/** A day with every counter, all 24 hours, a full log of 60 items and a ledger. */
function fullDay(date, i) {
  const kinds = ['cervical', 'kegel', 'calf_raise', 'eye_rest', 'wrist', 'upper_back', 'standing', 'breathing'];
  const counters = {};
  for (const k of [
    'eye_rest',
    'cervical',
    'wrist',
    'upper_back',
    'standing',
    'kegel',
    'calf_raise',
    'breathing',
    'micro_check',
    'chair_squat',
    'hip_flexor',
    'thoracic_rotation',
    'ankle_pump',
  ]) {
    counters[`${k}_count`] = (i * 7 + k.length) % 6;
  }
  return {
    date,
    water_ml: 800 + ((i * 131) % 1800),
    completed_total: 20 + (i % 9),
    ...counters,
    custom_count: i % 3,
    active_seconds_trained: 600 + ((i * 37) % 900),
    hourly_counts: Array.from({ length: 24 }, (_, h) => (h >= 8 && h <= 22 ? (h + i) % 5 : 0)),
    logs: Array.from({ length: 60 }, (_, n) => ({
      time: `${pad(8 + (n % 14))}:${pad((n * 7) % 60)}`,
      kind: kinds[n % kinds.length],
      title: 'Session',
      mode_name: null,
      duration_secs: 45,
      water_ml: 0,
    })),
    progress_ledger: { hydration: { value: 1500, checkins: 7, last_logged_at: '18:00' } },
  };
}

function history() {
  const out = {};
  const d = new Date();
  for (let i = 0; i < DAYS; i += 1) {
    out[keyOf(d)] = fullDay(keyOf(d), i);
    d.setDate(d.getDate() - 1);
  }
  return out;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

/** Clicks a tab in the page and resolves to the milliseconds until the paint after it. */
async function clickToPaint(page, tabId, readyTestId) {
  return page.evaluate(
    ([tab, ready]) =>
      new Promise((resolve) => {
        const t0 = performance.now();
        document.querySelector(`[data-testid="tab-${tab}"]`).click();
        const waitForIt = () => {
          if (!document.querySelector(`[data-testid="${ready}"]`)) {
            requestAnimationFrame(waitForIt);
            return;
          }
          // The frame that shows the tab is painted after this callback.
          requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
        };
        waitForIt();
      }),
    [tabId, readyTestId],
  );
}

async function analytics(browser) {
  const files = { 'stats.json': JSON.stringify(history()) };
  const bench = await startBench(makeDataDir({ settings: { ...defaultSettings(), language: 'en' }, files }));
  try {
    const tab = await openPage(browser, bench);
    await tab.page.getByTestId('app-version').waitFor({ timeout: 30_000 });
    await tab.settle();
    const first = await clickToPaint(tab.page, 'stats', 'analytics-tab');
    const again = [];
    for (let i = 0; i < REOPENS; i += 1) {
      await clickToPaint(tab.page, 'today', 'overview-tab');
      again.push(await clickToPaint(tab.page, 'stats', 'analytics-tab'));
    }
    const cells = await tab.page.getByTestId('heat-cell').count();
    await tab.close();
    console.log(
      `analytics, ${DAYS} full days (stats.json ${(files['stats.json'].length / 1048576).toFixed(1)} MiB, ${cells} cells): ` +
        `first open ${first.toFixed(0)} ms to paint, reopen median ${median(again).toFixed(0)} ms ` +
        `(min ${Math.min(...again).toFixed(0)}, max ${Math.max(...again).toFixed(0)})`,
    );
  } finally {
    await bench.stop();
    rmSync(bench.dataDir, { recursive: true, force: true });
  }
}

async function idleOn(browser, tabId, readyTestId) {
  const tasks = tasksWithEnabled(['builtin-eye-rest', 'builtin-hydration', 'builtin-cervical', 'builtin-kegel']);
  const bench = await startBench(makeDataDir({ settings: { ...defaultSettings(), language: 'en' }, tasks }), {
    scheduler: true,
  });
  try {
    const tab = await openPage(browser, bench);
    await tab.page.getByTestId('app-version').waitFor({ timeout: 30_000 });
    await tab.page.getByTestId(`tab-${tabId}`).click();
    await tab.page.getByTestId(readyTestId).waitFor();
    await tab.settle();
    await tab.page.evaluate(() => {
      const seen = { ticks: 0, records: 0, nodes: new Set() };
      window.__perfSeen = seen;
      new MutationObserver((records) => {
        for (const r of records) {
          seen.records += 1;
          const el = r.target.nodeType === 1 ? r.target : r.target.parentElement;
          seen.nodes.add(el?.closest('[data-testid]')?.getAttribute('data-testid') ?? el?.tagName);
        }
      }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
      window.__MORVANITH__.listen('scheduler-tick', () => {
        seen.ticks += 1;
      });
    });
    const cdp = await tab.context.newCDPSession(tab.page);
    await cdp.send('Performance.enable');
    const metrics = async () =>
      Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const before = await metrics();
    await new Promise((r) => setTimeout(r, IDLE_SECONDS * 1000));
    const afterM = await metrics();
    const seen = await tab.page.evaluate(() => ({
      ticks: window.__perfSeen.ticks,
      records: window.__perfSeen.records,
      nodes: [...window.__perfSeen.nodes],
    }));
    await tab.close();
    const perSecond = (name) => ((afterM[name] - before[name]) * 1000) / IDLE_SECONDS;
    console.log(
      `${tabId} tab idle, ${IDLE_SECONDS} s with ticks: main thread ${perSecond('TaskDuration').toFixed(2)} ms/s ` +
        `(${(perSecond('TaskDuration') / 10).toFixed(3)} % of a core; script ${perSecond('ScriptDuration').toFixed(2)}, ` +
        `style ${perSecond('RecalcStyleDuration').toFixed(2)}, layout ${perSecond('LayoutDuration').toFixed(2)} ms/s); ` +
        `${seen.ticks} ticks, ${(seen.records / Math.max(1, seen.ticks)).toFixed(1)} DOM changes per tick, ` +
        `in: ${seen.nodes.join(', ')}`,
    );
  } finally {
    await bench.stop();
    rmSync(bench.dataDir, { recursive: true, force: true });
  }
}

const browser = await launchBrowser();
try {
  await analytics(browser);
  await idleOn(browser, 'today', 'overview-tab');
  await idleOn(browser, 'reminders', 'schedule-tab');
  // The same with a tab that does not follow the ticks: what the rest of the page costs.
  await idleOn(browser, 'settings', 'settings-tab');
} finally {
  await browser.close();
}
