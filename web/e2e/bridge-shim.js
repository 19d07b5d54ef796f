// The page bridge for the browser bench. Playwright adds it to every page
// before the page's own script runs, in place of the script the desktop host
// injects: the shared bridge (src/page/bridge.js, the same file the desktop
// host compiles in) over HTTP to the bench (tests/browser) that served the
// page.
//
//   invoke / invokeRaw  POST /__invoke/<command>, answered 200 with JSON or
//                       400 with the command's error text
//   listen              server-sent events from GET /__events?window=<label>
//   convertFileSrc      /__scheme/<scheme>/<path> on the bench's origin
//   onDragDrop          "dragdrop" events of the same stream
//
// The window label follows the route, as the desktop's windows do: "#/hud"
// is "reminder-hud", "#/overlay" is "break-overlay", anything else "main".
// The bench treats a label as an open window while its stream is connected.
//
// Tests also get window.__MORVANITH_BENCH__: `label`, `isOpen()` (the event
// stream is open now) and `listenerCount(event)`. The page never uses it.
//
// The file is one expression, a function of the shared bridge's function;
// bench.mjs calls it with src/page/bridge.js.
((makeBridge) => {
  'use strict';
  if (window !== window.top) return;
  if (Object.prototype.hasOwnProperty.call(window, '__MORVANITH__')) return;

  const nativeFetch = window.fetch.bind(window);
  const origin = location.origin;
  const route = location.hash.replace(/^#\/?/, '');
  const label = route.startsWith('hud') ? 'reminder-hud' : route.startsWith('overlay') ? 'break-overlay' : 'main';

  // One stream per page, opened at once: the page counts as an open window
  // from its first moment, as a desktop window does.
  let markOpen;
  const opened = new Promise((resolve) => {
    markOpen = resolve;
  });
  const stream = new EventSource(origin + '/__events?window=' + encodeURIComponent(label));
  stream.addEventListener('open', () => markOpen());

  const post = (cmd, body, headers) =>
    nativeFetch(origin + '/__invoke/' + encodeURIComponent(cmd), { method: 'POST', body, headers, cache: 'no-store' });

  const { emit, listenerCount } = makeBridge({
    sendJson: (cmd, args) =>
      post(cmd, args, {
        'Content-Type': 'application/json',
        'X-Morvanith-Invoke': 'json',
        'X-Morvanith-Window': label,
      }).then((r) =>
        r.text().then((t) => {
          if (!r.ok) throw t;
          return t === '' ? 'null' : t;
        }),
      ),
    postRaw: (cmd, body, headers) => {
      headers.set('X-Morvanith-Window', label);
      return post(cmd, body, headers);
    },
    rawMarker: 'raw',
    mediaUrl: (path, scheme) => origin + '/__scheme/' + encodeURIComponent(scheme) + '/' + encodeURIComponent(path),
    ready: opened,
  });

  stream.addEventListener('message', (m) => {
    let message;
    try {
      message = JSON.parse(m.data);
    } catch (e) {
      console.error('bench: an event that is not JSON', m.data);
      return;
    }
    emit({ event: message.event, payload: message.payload });
  });
  stream.addEventListener('dragdrop', (m) => {
    try {
      emit({ dragDrop: JSON.parse(m.data) });
    } catch (e) {
      console.error('bench: a drag-and-drop message that is not JSON', m.data);
    }
  });

  Object.defineProperty(window, '__MORVANITH_BENCH__', {
    value: Object.freeze({
      label,
      isOpen: () => stream.readyState === EventSource.OPEN,
      listenerCount,
    }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})
