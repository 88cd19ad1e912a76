// Injected into the page at document start, before any page script runs.
// Defines window.talvo: the invoke function, the bound App methods (one
// promise-returning function per native method) and the runtime object with
// event subscription and window operations.
//
// Every frame of the view can reach the message channel, frames of other
// origins included; this script runs only in the top frame of the launcher's
// own origin. Each message carries a per-run proof that only this script
// knows, so the native side can tell the launcher page from any other frame.
(() => {
  'use strict';
  const methods = __TALVO_METHODS__;
  const proof = __TALVO_FRAME_PROOF__;
  const channel = window.webkit.messageHandlers.talvo;
  const toError = (reason) => {
    if (reason instanceof Error) return reason;
    if (typeof reason === 'string') return new Error(reason);
    return new Error((reason && reason.message) || String(reason));
  };
  const post = (message) => channel.postMessage({ ...message, proof }).catch((reason) => { throw toError(reason); });
  const invoke = (method, args = []) => post({ kind: 'call', method: String(method), args: Array.from(args) });

  const listeners = new Map();
  const off = (event, fn) => {
    const set = listeners.get(event);
    if (set) set.delete(fn);
  };
  const on = (event, fn) => {
    if (typeof fn !== 'function') throw new TypeError('listener must be a function');
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(fn);
    return () => off(event, fn);
  };
  const once = (event, fn) => {
    const stop = on(event, (payload) => { stop(); fn(payload); });
    return stop;
  };
  const deliver = (event, payload) => {
    const set = listeners.get(event);
    if (!set) return;
    for (const fn of [...set]) {
      try { fn(payload); } catch (error) { console.error(`listener for ${event} failed`, error); }
    }
  };
  // Events arrive in batches, a JSON array of [name, payload] pairs in the
  // order they were sent ([name] alone: no payload); each listener still
  // gets one call per event.
  const dispatchBatch = (batchJson) => {
    for (const [event, ...payload] of JSON.parse(batchJson)) {
      deliver(event, payload.length === 0 ? undefined : payload[0]);
    }
  };

  const runtime = Object.freeze({
    on,
    off,
    once,
    emit: (event, payload) => post({ kind: 'emit', event: String(event), payload: payload === undefined ? null : payload }),
    windowMinimise: () => post({ kind: 'runtime', op: 'minimise' }),
    windowToggleMaximise: () => post({ kind: 'runtime', op: 'toggle-maximise' }),
    windowStartDrag: () => post({ kind: 'runtime', op: 'begin-move-drag' }),
    quit: () => post({ kind: 'runtime', op: 'quit' }),
  });
  const App = Object.freeze(Object.fromEntries(methods.map((name) => [name, (...args) => invoke(name, args)])));

  Object.defineProperty(window, '__talvoDispatchBatch', { value: dispatchBatch });
  Object.defineProperty(window, 'talvo', { value: Object.freeze({ invoke, runtime, App }), enumerable: true });
})();
