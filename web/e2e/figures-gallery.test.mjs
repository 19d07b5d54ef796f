// The exercise figures in chromium: the test-only gallery (web/gallery) is
// built and served on loopback, and every kind's page is drawn in both
// languages. Each page must draw all its figures without a script error, a
// non-finite number or a reference to a missing or shared definition; the
// screenshots (figures-<lang>-<kind>.png) are kept for a person to look at.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { buildGallery, serveDir } from '../gallery/serve.mjs';
import { artifactsDir, launchBrowser } from './bench.mjs';

const LANGS = ['en', 'zh-CN'];

let outDir;
let server;
let browser;
before(async () => {
  outDir = mkdtempSync(path.join(tmpdir(), 'morvanith-gallery-'));
  await buildGallery(outDir);
  server = await serveDir(outDir);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

/** What a page's figures got wrong, as readable lines (empty when all is well). */
function drawingFaults() {
  const faults = [];
  const svgs = [...document.querySelectorAll('figure svg')];
  const ids = new Map();
  for (const el of document.querySelectorAll('[id]')) ids.set(el.id, (ids.get(el.id) ?? 0) + 1);
  for (const [id, count] of ids) if (count > 1) faults.push(`id ${id} defined ${count} times`);
  svgs.forEach((svg, i) => {
    const markup = svg.outerHTML;
    if (/NaN|Infinity|undefined/.test(markup)) faults.push(`figure ${i}: non-finite value in its markup`);
    for (const m of markup.matchAll(/url\(#([^)]*)\)/g)) {
      const id = m[1];
      if (!/^[A-Za-z0-9_-]+$/.test(id)) faults.push(`figure ${i}: id ${id} is not plain`);
      else if (!svg.querySelector(`#${id}`)) faults.push(`figure ${i}: url(#${id}) names nothing in the figure`);
    }
    const box = svg.getBoundingClientRect();
    if (box.width < 40 || box.height < 40) faults.push(`figure ${i}: drawn ${box.width} x ${box.height}`);
    if (svg.querySelectorAll('*').length < 4) faults.push(`figure ${i}: nearly empty`);
  });
  return { count: svgs.length, faults };
}

describe('the exercise figure gallery', () => {
  for (const lang of LANGS) {
    it(`draws every kind in ${lang}`, async () => {
      const context = await browser.newContext({ viewport: { width: 1120, height: 800 }, locale: 'en-US' });
      const page = await context.newPage();
      const problems = [];
      page.on('console', (m) => {
        if (m.type() === 'error' || m.type() === 'warning') problems.push(`${m.type()}: ${m.text()}`);
      });
      page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
      try {
        // The gallery lists its pages: every exercise kind, the glass and the orb.
        await page.goto(`${server.origin}/index.html?lang=${lang}`);
        const kinds = await page.locator('nav a').evaluateAll((links) =>
          links.map((a) => new URL(a.href).searchParams.get('kind')),
        );
        assert.ok(kinds.length >= 15, `the gallery lists ${kinds.length} pages`);
        for (const kind of kinds) {
          await page.goto(`${server.origin}/index.html?kind=${kind}&lang=${lang}`);
          await page.getByTestId('figure-cell').first().waitFor({ timeout: 10_000 });
          const { count, faults } = await page.evaluate(drawingFaults);
          assert.ok(count >= 12, `${kind}: only ${count} figures drawn`);
          assert.deepEqual(faults, [], `${kind} in ${lang}`);
          await page.evaluate(() => document.fonts.ready);
          await page.screenshot({ path: path.join(artifactsDir(), `figures-${lang}-${kind}.png`), fullPage: true });
        }
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });
  }
});
