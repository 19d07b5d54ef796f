// The bench itself and the bridge it gives the page: if these do not hold,
// the page tests prove nothing. Commands, events and media go through the
// program's real handlers, so this also checks that the HTTP carriage
// changes nothing on the way (error texts, window labels, byte ranges).
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  defaultSettings,
  eventually,
  launchBrowser,
  makeDataDir,
  openPage,
  startBench,
  tasksWithEnabled,
} from './bench.mjs';

// A 1x1 PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
  'base64',
);

/** Reads server-sent events from the bench as node sees them. */
async function openStream(bench, window) {
  const controller = new AbortController();
  const response = await fetch(`${bench.origin}/__events?window=${window}`, { signal: controller.signal });
  assert.equal(response.status, 200);
  assert.match(response.headers.get('content-type'), /^text\/event-stream/);
  const messages = [];
  const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
  let buffer = '';
  const pump = (async () => {
    try {
      for (;;) {
        const { value, done } = await reader.read();
        if (done) return;
        buffer += value;
        let end;
        while ((end = buffer.indexOf('\n\n')) >= 0) {
          const frame = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          const data = frame
            .split('\n')
            .filter((l) => l.startsWith('data: '))
            .map((l) => l.slice(6));
          const type = frame.split('\n').find((l) => l.startsWith('event: '));
          if (data.length) messages.push({ type: type ? type.slice(7) : 'message', data: JSON.parse(data.join('\n')) });
        }
      }
    } catch {
      // aborted
    }
  })();
  return {
    messages,
    close: async () => {
      controller.abort();
      await pump;
    },
  };
}

describe('the bench over HTTP', () => {
  let bench;
  const settings = { ...defaultSettings(), language: 'en' };
  before(async () => {
    bench = await startBench(
      makeDataDir({ settings, tasks: tasksWithEnabled(['builtin-eye-rest', 'builtin-wrist']) }),
    );
  });
  after(async () => {
    await bench.dispose();
  });

  it('serves the embedded page, the document with its content security policy', async () => {
    const doc = await fetch(`${bench.origin}/`);
    assert.equal(doc.status, 200);
    assert.match(doc.headers.get('content-type'), /^text\/html/);
    assert.match(doc.headers.get('content-security-policy'), /default-src 'none'.*connect-src 'self'/);
    const html = await doc.text();
    assert.match(html, /<div id="root"><\/div>/);
    const script = await fetch(`${bench.origin}/app.js`);
    assert.equal(script.status, 200);
    assert.match(script.headers.get('content-type'), /javascript/);
    assert.equal((await fetch(`${bench.origin}/app.css`)).status, 200);
    assert.equal((await fetch(`${bench.origin}/secret.txt`)).status, 404);
  });

  it('answers commands from the stores of the fixture folder', async () => {
    const data = await bench.invoke('get_bootstrap_data');
    assert.equal(typeof data.app_version, 'string');
    assert.deepEqual(data.settings, settings);
    const enabled = data.tasks.filter((t) => t.enabled).map((t) => t.id);
    assert.deepEqual(enabled.sort(), ['builtin-eye-rest', 'builtin-wrist']);
    assert.equal(data.update_info, null);
  });

  it('passes error texts through unchanged and refuses requests that are not the bridge', async () => {
    await assert.rejects(bench.invoke('no_such_command'), /answered 400: Command no_such_command not found$/);
    const unmarked = await bench.request('POST', '/__invoke/get_bootstrap_data', '{}');
    assert.equal(unmarked.status, 403);
    const foreign = await bench.request('POST', '/__invoke/get_bootstrap_data', '{}', {
      'x-morvanith-invoke': 'json',
      origin: 'http://example.invalid',
    });
    assert.equal(foreign.status, 403);
    const broken = await bench.request('POST', '/__invoke/get_bootstrap_data', '{not json', {
      'x-morvanith-invoke': 'json',
    });
    assert.equal(broken.status, 400);
    assert.match(broken.text, /not JSON/);
  });

  it('delivers events to every window, or to the one named, and counts only connected pages as windows', async () => {
    const main = await openStream(bench, 'main');
    const hud = await openStream(bench, 'reminder-hud');
    await eventually(async () => {
      const { pages } = await bench.status();
      assert.equal(pages.main, 1);
      assert.equal(pages['reminder-hud'], 1);
    });

    await bench.emit('state-changed');
    await bench.emit('navigate-to-workout', 'kegel', 'reminder-hud');
    await bench.emit('scheduler-tick', { text: '第一 "line"\nsecond' });
    await eventually(() => assert.equal(main.messages.length, 2));
    await eventually(() => assert.equal(hud.messages.length, 3));
    assert.deepEqual(
      main.messages.map((m) => m.data),
      [
        { event: 'state-changed', payload: null },
        { event: 'scheduler-tick', payload: { text: '第一 "line"\nsecond' } },
      ],
    );
    assert.deepEqual(hud.messages[1].data, { event: 'navigate-to-workout', payload: 'kegel' });

    const bad = await bench.request('POST', '/__test/emit', JSON.stringify({ event: 'bad name!' }));
    assert.equal(bad.status, 400);
    assert.match(bad.text, /illegal event name/);

    await main.close();
    await hud.close();
    await eventually(async () => assert.deepEqual((await bench.status()).pages, {}), 5_000);
  });

  it('stores a raw upload and serves it through the media scheme with byte ranges', async () => {
    const r = await bench.request('POST', '/__invoke/import_user_media_raw', PNG, {
      'x-morvanith-invoke': 'raw',
      'x-file-name': encodeURIComponent('pixel ü.png'),
      'content-type': 'application/octet-stream',
    });
    assert.equal(r.status, 200, r.text);
    const asset = r.json();
    assert.equal(asset.kind, 'image');
    assert.equal(asset.size_bytes, PNG.length);
    assert.ok(asset.local_rel_path, 'the asset names its stored file');

    const url = `${bench.origin}/__scheme/mvmedia/${encodeURIComponent(asset.local_rel_path)}`;
    const whole = await fetch(url);
    assert.equal(whole.status, 200);
    assert.match(whole.headers.get('content-type'), /^image\/png/);
    assert.deepEqual(Buffer.from(await whole.arrayBuffer()), PNG);

    const part = await fetch(url, { headers: { range: 'bytes=12-15' } });
    assert.equal(part.status, 206);
    assert.equal(part.headers.get('content-range'), `bytes 12-15/${PNG.length}`);
    assert.equal(Buffer.from(await part.arrayBuffer()).toString('latin1'), 'IHDR');

    const outside = encodeURIComponent('user/../settings.json');
    assert.equal((await fetch(`${bench.origin}/__scheme/mvmedia/${outside}`)).status, 404);
    assert.equal((await fetch(`${bench.origin}/__scheme/nope/x`)).status, 404);
  });
});

describe('the reminder loop on the bench', () => {
  let bench;
  before(async () => {
    bench = await startBench(makeDataDir({ settings: defaultSettings() }), { scheduler: true });
  });
  after(async () => {
    await bench.dispose();
  });

  it('sends scheduler ticks only while a dashboard page is connected', async () => {
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal((await bench.status()).emitted['scheduler-tick'] ?? 0, 0);

    const main = await openStream(bench, 'main');
    await eventually(() => assert.ok(main.messages.length >= 2), 5_000);
    const tick = main.messages[0].data;
    assert.equal(tick.event, 'scheduler-tick');
    assert.equal(typeof tick.payload.nearest_seconds, 'number');
    assert.ok(Array.isArray(tick.payload.statuses));
    await main.close();
  });
});

describe('the bridge the page gets in the browser', () => {
  let browser;
  let bench;
  let tab;
  before(async () => {
    browser = await launchBrowser();
    bench = await startBench(makeDataDir({ settings: { ...defaultSettings(), language: 'en' } }));
    tab = await openPage(browser, bench);
  });
  after(async () => {
    await tab?.close();
    await browser?.close();
    await bench?.dispose();
  });

  it('has exactly the five operations, frozen', async () => {
    const shape = await tab.page.evaluate(() => {
      const b = window.__MORVANITH__;
      return {
        keys: Object.keys(b).sort(),
        frozen: Object.isFrozen(b),
        types: Object.values(b).map((f) => typeof f),
        replaced: (() => {
          try {
            window.__MORVANITH__ = {};
          } catch {
            // strict mode would throw; the page is not strict here
          }
          return window.__MORVANITH__ === b;
        })(),
      };
    });
    assert.deepEqual(shape.keys, ['convertFileSrc', 'invoke', 'invokeRaw', 'listen', 'onDragDrop']);
    assert.equal(shape.frozen, true);
    assert.deepEqual(shape.types, ['function', 'function', 'function', 'function', 'function']);
    assert.equal(shape.replaced, true);
  });

  it('resolves invoke with the result and rejects it with the plain error text', async () => {
    const outcome = await tab.page.evaluate(async () => {
      const b = window.__MORVANITH__;
      const data = await b.invoke('get_bootstrap_data');
      const failure = await b.invoke('no_such_command', { a: 1 }).then(
        () => 'resolved',
        (e) => e,
      );
      return { language: data.settings.language, failure };
    });
    assert.deepEqual(outcome, { language: 'en', failure: 'Command no_such_command not found' });
    const logged = (await bench.log()).filter((c) => c.command === 'no_such_command');
    assert.deepEqual(logged, [
      { window: 'main', command: 'no_such_command', args: { a: 1 }, raw_size: null, ok: false },
    ]);
  });

  it('uploads raw bytes with headers and reads them back through convertFileSrc', async () => {
    const result = await tab.page.evaluate(async (bytes) => {
      const b = window.__MORVANITH__;
      const body = new Uint8Array(bytes);
      const asset = await b.invokeRaw('import_user_media_raw', body, { 'x-file-name': encodeURIComponent('dot.png') });
      const url = b.convertFileSrc(asset.local_rel_path, 'mvmedia');
      const back = new Uint8Array(await (await fetch(url)).arrayBuffer());
      const image = await new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve(`${img.naturalWidth}x${img.naturalHeight}`);
        img.onerror = () => resolve('error');
        img.src = url;
      });
      return { same: back.length === body.length && back.every((v, i) => v === body[i]), image, url };
    }, [...PNG]);
    assert.equal(result.same, true);
    assert.equal(result.image, '1x1');
    assert.ok(result.url.startsWith(`${bench.origin}/__scheme/mvmedia/user%2F`), result.url);
    const raw = (await bench.log()).filter((c) => c.command === 'import_user_media_raw');
    assert.equal(raw.at(-1).raw_size, PNG.length);
  });

  it('delivers events to listeners until they unlisten, and drag-and-drop to its handlers', async () => {
    await tab.page.evaluate(async () => {
      window.heard = [];
      window.drops = [];
      window.stopHearing = await window.__MORVANITH__.listen('bench-probe', (e) => window.heard.push(e));
      window.__MORVANITH__.onDragDrop((e) => window.drops.push(e));
    });
    await bench.emit('bench-probe', { n: 1 });
    await bench.emit('other-event', { n: 2 });
    await eventually(async () => assert.deepEqual(await tab.page.evaluate(() => window.heard), [
      { event: 'bench-probe', payload: { n: 1 } },
    ]));
    await tab.page.evaluate(() => window.stopHearing());
    await bench.emit('bench-probe', { n: 3 });
    const drag = { type: 'drop', paths: ['/tmp/a b.png'], position: { x: 10, y: 20 } };
    const sent = await bench.request('POST', '/__test/drag', JSON.stringify(drag));
    assert.equal(sent.status, 200);
    await eventually(async () => assert.deepEqual(await tab.page.evaluate(() => window.drops), [drag]));
    assert.deepEqual(await tab.page.evaluate(() => window.heard), [{ event: 'bench-probe', payload: { n: 1 } }]);
  });
});
