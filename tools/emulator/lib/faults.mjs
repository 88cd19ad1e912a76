// Queued faults: scripted misbehaviour for the next matching requests.
//
// A fault has a source (what the answer is) and a delivery (how it goes out):
//   source   "route"     the answer the emulated service would have given
//            "status"    status + body (+ headers)
//            "redirect"  a redirect status with a Location
//            "bytes"     a JSON-ish body of exactly N bytes ("oversized", "bodyBytes")
//   delivery "normal" | "slow" | "drop" | "truncate" | "endless"
// so {"slow": ...} alone slows the real answer and {"status": 503, "slow": ...} slows a 503.
// "tamper" changes one byte of the body's middle, whatever the source, so a
// download's digest check has something to catch.

import { answer, paddedJson } from './answer.mjs';

const KEYS = new Set([
  'method', 'path', 'times', 'status', 'body', 'headers', 'redirect', 'redirectStatus',
  'oversized', 'bodyBytes', 'slow', 'drop', 'truncate', 'endless', 'tamper',
]);
const DROP_POINTS = new Set(['before-headers', 'mid-body']);

const isCount = (v) => Number.isSafeInteger(v) && v >= 0;
// 1xx are interim answers, not something a fault can end a request with.
const isStatus = (v) => Number.isInteger(v) && v >= 200 && v <= 599;

// Validates one fault as posted to the control endpoint.
// Returns { fault } or { error } with a one-line reason.
export function parseFault(value) {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    return { error: 'a fault must be a JSON object' };
  }
  for (const key of Object.keys(value)) {
    if (!KEYS.has(key)) return { error: `unknown fault key: ${key}` };
  }
  if (typeof value.path !== 'string' || !value.path.startsWith('/')) {
    return { error: 'fault "path" must be a string starting with /' };
  }
  if (value.path === '/__emulator' || value.path.startsWith('/__emulator/')) {
    return { error: 'faults cannot target the control endpoint' };
  }
  if (value.method !== undefined && (typeof value.method !== 'string' || value.method === '')) {
    return { error: 'fault "method" must be a non-empty string' };
  }
  const times = value.times ?? 1;
  if (!isCount(times)) return { error: 'fault "times" must be a whole number, 0 for always' };

  const source = parseSource(value);
  if (source.error) return source;
  const delivery = parseDelivery(value);
  if (delivery.error) return delivery;
  if (value.tamper !== undefined && value.tamper !== true) return { error: '"tamper" must be true' };
  const tamper = value.tamper === true;
  if (source.kind === 'route' && delivery.kind === 'normal' && !tamper) {
    return {
      error: 'fault has no behaviour (status, redirect, oversized, bodyBytes, tamper, slow, drop, truncate or endless)',
    };
  }
  return {
    fault: {
      method: value.method?.toUpperCase() ?? null,
      path: value.path,
      times,
      remaining: times,
      source,
      delivery,
      tamper,
    },
  };
}

function parseSource(value) {
  const given = ['status', 'redirect', 'oversized', 'bodyBytes'].filter((k) => value[k] !== undefined);
  const has = (k) => given.includes(k);
  if (value.headers !== undefined && !validHeaders(value.headers)) {
    return { error: '"headers" must be an object of string values' };
  }
  const headers = value.headers ?? {};
  if (value.body !== undefined && (has('redirect') || has('oversized') || has('bodyBytes'))) {
    return { error: '"body" goes only with "status"' };
  }
  if (has('redirect')) {
    if (given.length > 1) return { error: '"redirect" cannot be combined with status or a body size' };
    if (typeof value.redirect !== 'string' || value.redirect === '') {
      return { error: '"redirect" must be a non-empty string' };
    }
    const status = value.redirectStatus ?? 302;
    if (!Number.isInteger(status) || status < 300 || status > 399) {
      return { error: '"redirectStatus" must be a 3xx status' };
    }
    return { kind: 'redirect', status, location: value.redirect, headers };
  }
  if (value.redirectStatus !== undefined) return { error: '"redirectStatus" needs "redirect"' };
  if (has('oversized')) {
    if (given.length > 1) return { error: '"oversized" answers 200; use "bodyBytes" with "status"' };
    if (!isCount(value.oversized)) return { error: '"oversized" must be a byte count' };
    return { kind: 'bytes', status: 200, size: value.oversized, headers };
  }
  if (has('status') && !isStatus(value.status)) return { error: '"status" must be a final HTTP status (200 to 599)' };
  if (has('bodyBytes')) {
    if (!isCount(value.bodyBytes)) return { error: '"bodyBytes" must be a byte count' };
    return { kind: 'bytes', status: value.status ?? 200, size: value.bodyBytes, headers };
  }
  if (has('status')) {
    return { kind: 'status', status: value.status, body: value.body, headers };
  }
  if (value.body !== undefined || value.headers !== undefined) {
    return { error: '"body" and "headers" need "status", "redirect", "oversized" or "bodyBytes"' };
  }
  return { kind: 'route' };
}

function validHeaders(headers) {
  return headers !== null && typeof headers === 'object' && !Array.isArray(headers) &&
    Object.values(headers).every((v) => typeof v === 'string');
}

function parseDelivery(value) {
  const given = ['slow', 'drop', 'truncate', 'endless'].filter((k) => value[k] !== undefined);
  if (given.length > 1) return { error: 'only one of "slow", "drop", "truncate" and "endless" may be given' };
  if (value.slow !== undefined) {
    const slow = value.slow;
    if (slow === null || typeof slow !== 'object' || Array.isArray(slow)) {
      return { error: '"slow" must be an object' };
    }
    const { delayMs = 0, chunkDelayMs = 0, chunks = 1 } = slow;
    if (!isCount(delayMs) || !isCount(chunkDelayMs) || !Number.isSafeInteger(chunks) || chunks < 1) {
      return { error: '"slow" takes delayMs, chunkDelayMs (milliseconds) and chunks (at least 1)' };
    }
    return { kind: 'slow', delayMs, chunkDelayMs, chunks };
  }
  if (value.drop !== undefined) {
    if (!DROP_POINTS.has(value.drop)) return { error: '"drop" must be "before-headers" or "mid-body"' };
    return { kind: 'drop', at: value.drop };
  }
  if (value.truncate !== undefined) {
    if (value.truncate !== true) return { error: '"truncate" must be true' };
    return { kind: 'truncate' };
  }
  if (value.endless !== undefined) {
    if (value.endless !== true) return { error: '"endless" must be true' };
    return { kind: 'endless' };
  }
  return { kind: 'normal' };
}

// The answer a non-route source gives. A string body goes out as it is (labelled JSON
// when it parses as JSON); any other JSON value is encoded.
export function sourceAnswer(source) {
  const headers = Object.fromEntries(
    Object.entries(source.headers ?? {}).map(([k, v]) => [k.toLowerCase(), v]));
  switch (source.kind) {
    case 'redirect':
      return answer(source.status, '', { ...headers, location: source.location });
    case 'bytes':
      return answer(source.status, paddedJson(source.size),
        { 'content-type': 'application/json', ...headers });
    case 'status': {
      if (source.body === undefined) return answer(source.status, '', headers);
      const text = typeof source.body === 'string' ? source.body : JSON.stringify(source.body);
      return answer(source.status, text, { 'content-type': contentTypeOf(source.body), ...headers });
    }
    default:
      throw new Error(`no answer for fault source ${source.kind}`);
  }
}

// The answer with the byte in the middle of its body inverted (an empty body
// stays empty). The original is left alone.
export function tamperedAnswer(reply) {
  const body = Buffer.from(reply.body);
  if (body.length > 0) {
    const middle = Math.floor(body.length / 2);
    body[middle] = body[middle] ^ 0xff;
  }
  return { ...reply, body };
}

function contentTypeOf(body) {
  if (typeof body !== 'string') return 'application/json';
  try {
    JSON.parse(body);
    return 'application/json';
  } catch {
    return 'text/plain; charset=utf-8';
  }
}

// A path with a query matches the request's path and query exactly; one without
// matches the path alone, whatever the query.
function matches(fault, method, target, pathname) {
  if (fault.method && fault.method !== method) return false;
  return fault.path.includes('?') ? fault.path === target : fault.path === pathname;
}

export class FaultQueue {
  #faults = [];

  add(fault) { this.#faults.push(fault); }
  clear() { this.#faults = []; }
  list() { return this.#faults.map((f) => ({ ...f })); }

  // The first queued fault that matches, used up by one; null when none matches.
  take(method, target, pathname) {
    const index = this.#faults.findIndex((f) => matches(f, method, target, pathname));
    if (index < 0) return null;
    const fault = this.#faults[index];
    if (fault.times !== 0) {
      fault.remaining -= 1;
      if (fault.remaining === 0) this.#faults.splice(index, 1);
    }
    return fault;
  }
}
