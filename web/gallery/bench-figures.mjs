// The exercise figure benchmark: each routine's figure (and the orb and the
// glass) is drawn for 600 frames in chromium, the progress stepping through
// the routine's phases as a running break does. Prints the median and the
// 95th percentile time per frame (render, commit, style and layout) per
// figure. The goal is under 1 ms median and under 3 ms at the 95th
// percentile for every figure; the exit code does not depend on it.
//
//   node gallery/bench-figures.mjs [frames]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser } from '../e2e/bench.mjs';
import { buildGallery, serveDir } from './serve.mjs';

const FRAMES = Number(process.argv[2] ?? 600);
const WARM_UP = 120;

function quantile(sorted, q) {
  const i = Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1));
  return sorted[i];
}

const outDir = mkdtempSync(path.join(tmpdir(), 'morvanith-figure-bench-'));
let server;
let browser;
try {
  await buildGallery(outDir);
  server = await serveDir(outDir);
  browser = await launchBrowser();
  const page = await browser.newPage({ viewport: { width: 400, height: 300 } });
  await page.goto(`${server.origin}/bench.html`);
  await page.waitForFunction(() => 'figureBench' in window);
  const labels = await page.evaluate(() => window.figureBench.labels());

  const rows = [];
  for (let i = 0; i < labels.length; i += 1) {
    await page.evaluate(([index, frames]) => window.figureBench.run(index, frames), [i, WARM_UP]);
    const times = await page.evaluate(([index, frames]) => window.figureBench.run(index, frames), [i, FRAMES]);
    const sorted = [...times].sort((a, b) => a - b);
    rows.push({ figure: labels[i], median: quantile(sorted, 0.5), p95: quantile(sorted, 0.95) });
  }

  const width = Math.max(...rows.map((r) => r.figure.length));
  console.log(`exercise figures: ${FRAMES} frames each, ms per frame (render + commit + style + layout)`);
  console.log(`${'figure'.padEnd(width)}  median     p95  goal (<1 / <3)`);
  for (const r of rows) {
    const ok = r.median < 1 && r.p95 < 3 ? 'met' : 'MISSED';
    console.log(
      `${r.figure.padEnd(width)}  ${r.median.toFixed(3).padStart(6)}  ${r.p95.toFixed(3).padStart(6)}  ${ok}`,
    );
  }
} finally {
  await browser?.close();
  await server?.close();
  rmSync(outDir, { recursive: true, force: true });
}
