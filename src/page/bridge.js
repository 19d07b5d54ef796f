// The page bridge: window.__MORVANITH__ as the pages use it (invoke,
// invokeRaw, listen, convertFileSrc, onDragDrop) over a transport its host
// supplies. The desktop host embeds this file at build time and wraps it in a
// transport over WebKit's script-message channel and its own scheme
// (platform/linux/page_bridge.cpp); the browser tests' shim
// (web/e2e/bridge-shim.js) wraps it in one over HTTP.
//
// The file is one expression: a function of the transport
//   sendJson(cmd, argsText)      -> a promise of the command's answer as
//                                   JSON text, parsed here once
//   postRaw(cmd, body, headers)  -> a promise of the fetch Response of a
//                                   raw-body command (headers: a Headers
//                                   object already marked with rawMarker)
//   rawMarker                    -> the X-Morvanith-Invoke value of raw calls
//   mediaUrl(path, scheme)       -> the address convertFileSrc gives
//   ready                        -> a promise; listen resolves after it, so
//                                   every event sent later reaches the handler
// that defines window.__MORVANITH__ and returns { emit, listenerCount }:
// emit is what the host calls with each native message ({event, payload} or
// {dragDrop}; the desktop reaches it as __MORVANITH__.__emit), listenerCount
// how many handlers listen to an event (for tests). Failures reach the page
// as rejected promises carrying text.
((transport) => {
  'use strict';
  const errorText = (e) =>
    typeof e === 'string' ? e : e && typeof e.message === 'string' ? e.message : String(e);
  const listeners = new Map();
  const dropHandlers = new Set();

  // The answer crosses from the host as one string: a structured value was
  // copied object by object on the way into the page (seconds for the whole
  // statistics history), a string is parsed in one native pass.
  const parseAnswer = (answer) => {
    try {
      return JSON.parse(answer);
    } catch {
      throw "the command's result is not JSON";
    }
  };

  const invoke = (cmd, args) => {
    let text;
    try {
      text = JSON.stringify(args === undefined || args === null ? {} : args);
    } catch (e) {
      return Promise.reject(errorText(e));
    }
    return Promise.resolve()
      .then(() => transport.sendJson(String(cmd), text))
      .then(parseAnswer, (e) => {
        throw errorText(e);
      });
  };

  const invokeRaw = (cmd, body, headers) => {
    let marked;
    try {
      marked = new Headers(headers || {});
      marked.set('X-Morvanith-Invoke', transport.rawMarker);
    } catch (e) {
      return Promise.reject(errorText(e));
    }
    return Promise.resolve()
      .then(() => transport.postRaw(String(cmd), body, marked))
      .then(
        (r) =>
          r.text().then((t) => {
            if (!r.ok) throw t;
            return t === '' ? null : JSON.parse(t);
          }),
        (e) => {
          throw errorText(e);
        },
      );
  };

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
    return transport.ready.then(() => unlisten);
  };

  const onDragDrop = (handler) => {
    if (typeof handler !== 'function') throw new TypeError('onDragDrop needs a handler function');
    const entry = { handler };
    dropHandlers.add(entry);
    return () => {
      dropHandlers.delete(entry);
    };
  };

  const convertFileSrc = (path, scheme) =>
    transport.mediaUrl(String(path), scheme === undefined ? 'mvmedia' : String(scheme));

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

  const emit = (message) => {
    if (message.dragDrop) {
      deliver(dropHandlers, message.dragDrop);
      return;
    }
    const set = listeners.get(message.event);
    if (set) deliver(set, { event: message.event, payload: message.payload });
  };

  const bridge = { invoke, invokeRaw, listen, convertFileSrc, onDragDrop };
  Object.defineProperty(bridge, '__emit', { value: emit });
  Object.defineProperty(window, '__MORVANITH__', {
    value: Object.freeze(bridge),
    enumerable: false,
    configurable: false,
    writable: false,
  });
  const listenerCount = (event) => (listeners.get(String(event)) || { size: 0 }).size;
  return { emit, listenerCount };
})
