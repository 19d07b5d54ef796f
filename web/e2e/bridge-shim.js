// The page bridge for the browser bench. Playwright adds it to every page
// before the page's own script runs, in place of the script the desktop host
// injects: the same window.__MORVANITH__, carried over HTTP to the bench
// (tests/browser) that served the page.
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
(() => {
  'use strict';
  if (window !== window.top) return;
  if (Object.prototype.hasOwnProperty.call(window, '__MORVANITH__')) return;

  const nativeFetch = window.fetch.bind(window);
  const origin = location.origin;
  const route = location.hash.replace(/^#\/?/, '');
  const label = route.startsWith('hud') ? 'reminder-hud' : route.startsWith('overlay') ? 'break-overlay' : 'main';
  const errorText = (e) =>
    typeof e === 'string' ? e : e && typeof e.message === 'string' ? e.message : String(e);
  const listeners = new Map();
  const dropHandlers = new Set();

  const deliver = (set, value) => {
    for (const entry of Array.from(set)) {
      if (!set.has(entry)) continue;
      try {
        entry.handler(value);
      } catch (e) {
        console.error(e);
      }
    }
  };

  // One stream per page, opened at once: the page counts as an open window
  // from its first moment, as a desktop window does.
  let markOpen;
  const opened = new Promise((resolve) => {
    markOpen = resolve;
  });
  const stream = new EventSource(origin + '/__events?window=' + encodeURIComponent(label));
  stream.addEventListener('open', () => markOpen());
  stream.addEventListener('message', (m) => {
    let message;
    try {
      message = JSON.parse(m.data);
    } catch (e) {
      console.error('bench: an event that is not JSON', m.data);
      return;
    }
    const set = listeners.get(message.event);
    if (set) deliver(set, { event: message.event, payload: message.payload });
  });
  stream.addEventListener('dragdrop', (m) => {
    try {
      deliver(dropHandlers, JSON.parse(m.data));
    } catch (e) {
      console.error('bench: a drag-and-drop message that is not JSON', m.data);
    }
  });

  const post = (cmd, body, headers) =>
    nativeFetch(origin + '/__invoke/' + encodeURIComponent(String(cmd)), {
      method: 'POST',
      body,
      headers,
      cache: 'no-store',
    }).then(
      (r) =>
        r.text().then((t) => {
          if (!r.ok) throw t;
          return t === '' ? null : JSON.parse(t);
        }),
      (e) => {
        throw errorText(e);
      },
    );

  const invoke = (cmd, args) => {
    let text;
    try {
      text = JSON.stringify(args === undefined || args === null ? {} : args);
    } catch (e) {
      return Promise.reject(errorText(e));
    }
    return post(cmd, text, {
      'Content-Type': 'application/json',
      'X-Morvanith-Invoke': 'json',
      'X-Morvanith-Window': label,
    });
  };

  const invokeRaw = (cmd, body, headers) => {
    let marked;
    try {
      marked = new Headers(headers || {});
      marked.set('X-Morvanith-Invoke', 'raw');
      marked.set('X-Morvanith-Window', label);
    } catch (e) {
      return Promise.reject(errorText(e));
    }
    return post(cmd, body, marked);
  };

  // Resolves once the stream is open, so every event sent after that reaches
  // the handler.
  const listen = (event, handler) => {
    if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
    const name = String(event);
    const entry = { handler };
    let set = listeners.get(name);
    if (!set) {
      set = new Set();
      listeners.set(name, set);
    }
    set.add(entry);
    const unlisten = () => {
      const current = listeners.get(name);
      if (current && current.delete(entry) && current.size === 0) listeners.delete(name);
    };
    return opened.then(() => unlisten);
  };

  const onDragDrop = (handler) => {
    if (typeof handler !== 'function') throw new TypeError('onDragDrop needs a handler function');
    const entry = { handler };
    dropHandlers.add(entry);
    return () => {
      dropHandlers.delete(entry);
    };
  };

  const convertFileSrc = (path, scheme) => {
    const name = scheme === undefined ? 'mvmedia' : String(scheme);
    return origin + '/__scheme/' + encodeURIComponent(name) + '/' + encodeURIComponent(String(path));
  };

  const bridge = { invoke, invokeRaw, listen, convertFileSrc, onDragDrop };
  Object.defineProperty(window, '__MORVANITH__', {
    value: Object.freeze(bridge),
    enumerable: false,
    configurable: false,
    writable: false,
  });
  Object.defineProperty(window, '__MORVANITH_BENCH__', {
    value: Object.freeze({
      label,
      isOpen: () => stream.readyState === EventSource.OPEN,
      listenerCount: (event) => (listeners.get(String(event)) || { size: 0 }).size,
    }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
