// What the browser tests stand on: a data folder made from fixtures, the
// bench (tests/browser, morvanith_page_bench) serving the built page over
// loopback, Debian's chromium driven by playwright-core, a page with the
// bench's bridge injected that records every command it sends, and the run of
// one test on a bench and a page of its own.
//
// Environment: MV_PAGE_BENCH (the bench executable, required) and
// MV_ARTIFACTS (where screenshots go; a temporary folder when unset).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const testData = path.resolve(here, '../../tests/data');

export const CHROMIUM = '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];
// The dashboard window's size and route on the desktop.
export const MAIN_VIEWPORT = { width: 1000, height: 700 };
export const MAIN_ROUTE = 'index.html#/dashboard';

export function artifactsDir() {
  const dir = process.env.MV_ARTIFACTS || path.join(tmpdir(), 'morvanith-e2e-artifacts');
  mkdirSync(dir, { recursive: true });
  return dir;
}

// ---- fixtures ----

export function defaultSettings() {
  return JSON.parse(readFileSync(path.join(testData, 'settings_default.json'), 'utf8'));
}

export function catalogueTasks() {
  return JSON.parse(readFileSync(path.join(testData, 'catalogue_tasks.json'), 'utf8'));
}

/** The built-in catalogue with exactly the tasks of these ids enabled. */
export function tasksWithEnabled(ids) {
  const wanted = new Set(ids);
  const tasks = catalogueTasks().map((t) => ({ ...t, enabled: wanted.has(t.id) }));
  for (const id of wanted) {
    if (!tasks.some((t) => t.id === id)) throw new Error(`no catalogue task ${id}`);
  }
  return tasks;
}

/**
 * A fresh data folder holding the given stores: `settings` and `tasks` as
 * records (written as JSON), `files` as name -> text. Omitted stores are
 * absent, as on a first start.
 */
export function makeDataDir({ settings, tasks, files = {} } = {}) {
  const dir = mkdtempSync(path.join(tmpdir(), 'morvanith-bench-'));
  if (settings) writeFileSync(path.join(dir, 'settings.json'), JSON.stringify(settings, null, 2));
  if (tasks) writeFileSync(path.join(dir, 'tasks.json'), JSON.stringify(tasks, null, 2));
  for (const [name, text] of Object.entries(files)) writeFileSync(path.join(dir, name), text);
  return dir;
}

export function readStore(dir, name) {
  return JSON.parse(readFileSync(path.join(dir, name), 'utf8'));
}

// ---- the bench ----

/**
 * Starts the bench on a data folder. `scheduler: false` (the default) keeps
 * the reminder loop off, so the only events are those a test sends.
 */
export async function startBench(dataDir, { scheduler = false } = {}) {
  const exe = process.env.MV_PAGE_BENCH;
  if (!exe) throw new Error('MV_PAGE_BENCH is not set (the path of morvanith_page_bench)');
  const args = ['--data-dir', dataDir];
  if (!scheduler) args.push('--no-scheduler');
  const child = spawn(exe, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (d) => {
    stderr += d;
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));

  const origin = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`the bench did not start in 30 s\n${stderr}`)), 30_000);
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (d) => {
      out += d;
      const m = /^listening (http:\/\/127\.0\.0\.1:\d+)\/$/m.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`the bench ended before serving (code ${code}, signal ${signal})\n${stderr}`));
    });
  });

  const request = async (method, route, body, headers = {}) => {
    const r = await fetch(origin + route, { method, body, headers });
    const text = await r.text();
    return { status: r.status, text, json: () => JSON.parse(text) };
  };

  return {
    origin,
    dataDir,
    url: (route = MAIN_ROUTE) => `${origin}/${route}`,
    /** Runs a command the way the page's bridge does; resolves to the result, rejects with the error text. */
    async invoke(cmd, args = {}) {
      const r = await request('POST', `/__invoke/${encodeURIComponent(cmd)}`, JSON.stringify(args), {
        'content-type': 'application/json',
        'x-morvanith-invoke': 'json',
      });
      if (r.status !== 200) throw new Error(`${cmd} answered ${r.status}: ${r.text}`);
      return r.json();
    },
    /** Sends an event as the program does (to every window, or to one). */
    async emit(event, payload = null, window = undefined) {
      const r = await request('POST', '/__test/emit', JSON.stringify({ event, payload, window }));
      if (r.status !== 200) throw new Error(`emit ${event} answered ${r.status}: ${r.text}`);
    },
    async status() {
      return (await request('GET', '/__test/status')).json();
    },
    /** Every command the bench received, in order: {window, command, args, raw_size, ok}. */
    async log() {
      return (await request('GET', '/__test/log')).json().invocations;
    },
    request,
    stderr: () => stderr,
    /** Ends the bench with SIGTERM; resolves to its exit, killing it after 15 s. */
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 15_000);
      const result = await exited;
      clearTimeout(timer);
      return { ...result, stderr };
    },
    /** Stops the bench and removes its data folder; throws when it did not end cleanly. */
    async dispose() {
      const { code, signal } = await this.stop();
      rmSync(dataDir, { recursive: true, force: true });
      if (code !== 0) throw new Error(`the bench ended with code ${code}, signal ${signal}\n${stderr}`);
    },
  };
}

// ---- the browser ----

export async function launchBrowser() {
  // launch() gives every run a fresh profile folder of its own.
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
}

// The shim applied to the shared bridge the desktop host compiles in.
const shim = `(${readFileSync(path.join(here, 'bridge-shim.js'), 'utf8').trim()})(${readFileSync(
  path.join(here, '..', '..', 'src', 'page', 'bridge.js'),
  'utf8',
).trim()});`;

/**
 * Opens the page on the bench with the bridge injected. Records every command
 * the page sends (`commands`, with parsed arguments), console errors and
 * uncaught exceptions (`problems`), and counts requests still in flight.
 */
export async function openPage(browser, bench, { route = MAIN_ROUTE, viewport = MAIN_VIEWPORT } = {}) {
  const context = await browser.newContext({ viewport, locale: 'en-US', timezoneId: 'UTC' });
  // A hook the page lacks fails in seconds, not after Playwright's 30.
  context.setDefaultTimeout(10_000);
  await context.addInitScript({ content: shim });
  const page = await context.newPage();
  const commands = [];
  const problems = [];
  let inFlight = 0;
  let lastActivity = Date.now();

  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()} (${m.location().url})`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('request', (r) => {
    const url = new URL(r.url());
    if (!url.pathname.startsWith('/__invoke/')) return;
    inFlight += 1;
    lastActivity = Date.now();
    let args = null;
    try {
      args = JSON.parse(r.postData() ?? 'null');
    } catch {
      args = r.postData();
    }
    commands.push({ command: decodeURIComponent(url.pathname.slice('/__invoke/'.length)), args });
  });
  const finished = (r) => {
    if (!new URL(r.url()).pathname.startsWith('/__invoke/')) return;
    inFlight -= 1;
    lastActivity = Date.now();
  };
  page.on('requestfinished', finished);
  page.on('requestfailed', finished);

  await page.goto(bench.url(route));

  return {
    page,
    context,
    commands,
    problems,
    count: (name) => commands.filter((c) => c.command === name).length,
    /** Waits until no command has been in flight for `quietMs`. */
    async settle(quietMs = 400, timeoutMs = 10_000) {
      const end = Date.now() + timeoutMs;
      for (;;) {
        if (inFlight === 0 && Date.now() - lastActivity >= quietMs) return;
        if (Date.now() > end) throw new Error(`commands still in flight after ${timeoutMs} ms`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
    /** Resolves once the page's event stream is open and it listens to `event`. */
    async listening(event) {
      await page.waitForFunction(
        (name) => window.__MORVANITH_BENCH__.isOpen() && window.__MORVANITH_BENCH__.listenerCount(name) > 0,
        event,
        { timeout: 10_000 },
      );
    },
    close: () => context.close(),
  };
}

/** Polls `check` (which throws while unmet) until it passes or the time is up. */
export async function eventually(check, timeoutMs = 10_000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    try {
      return await check();
    } catch (e) {
      if (Date.now() > end) throw e;
      await new Promise((r) => setTimeout(r, 50));
    }
  }
}

// ---- one test on a bench and a page of its own ----

/**
 * Runs `body({bench, tab, page, dir})` with a bench on a fresh data folder
 * made from `fixture` (see makeDataDir) and a page open on it (`page`: the
 * options of openPage), once `ready(tab)` has resolved. Afterwards the page
 * must have logged no error and the bench must end cleanly (sanitizers
 * included); the first failure is the one thrown, a bad exit only when alone.
 */
export async function withBenchPage(browser, { fixture, scheduler = false, page = {}, ready }, body) {
  const bench = await startBench(makeDataDir(fixture), { scheduler });
  let tab;
  let failure;
  try {
    tab = await openPage(browser, bench, page);
    await ready?.(tab);
    await body({ bench, tab, page: tab.page, dir: bench.dataDir });
    assert.deepEqual(tab.problems, [], 'the page logged errors');
  } catch (e) {
    failure = e;
  }
  await tab?.close().catch(() => {});
  try {
    await bench.dispose();
  } catch (e) {
    failure ??= e;
  }
  if (failure) throw failure;
}

/** Resolves once the dashboard has loaded the program's data. */
export async function dashboardLoaded(tab) {
  await tab.page.getByTestId('app-version').waitFor({ timeout: 15_000 });
}
