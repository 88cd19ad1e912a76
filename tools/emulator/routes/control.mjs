// The control endpoint under /__emulator/: how tests script the emulator and read
// what it saw. JSON in and out; refusals follow the services' {"error": ...} form.
// It binds to loopback only, with the rest of the emulator, and needs no credentials.

import { HttpError, jsonAnswer } from '../lib/answer.mjs';
import { parseFault } from '../lib/faults.mjs';
import { describeFields, readForm } from '../lib/multipart.mjs';

export const CONTROL_PREFIX = '/__emulator/';

const OK = () => jsonAnswer(200, { ok: true });

function jsonObject(ctx, what) {
  const value = ctx.json();
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    throw new HttpError(400, `${what} must be a JSON object`);
  }
  return value;
}

function isTrue(text) {
  return text === '1' || text === 'true';
}

export function registerControlRoutes(router, state) {
  router.post('/__emulator/reset', () => {
    state.reset();
    return OK();
  });

  router.get('/__emulator/stats', () => jsonAnswer(200, state.traffic.stats()));

  // Answers with what a multipart form held, field by field (sizes and digests):
  // how the transport's form encoding is checked against an independent parser.
  router.post('/__emulator/echo-form', async (ctx) => jsonAnswer(200, describeFields(await readForm(ctx))));

  router.get('/__emulator/requests', () => jsonAnswer(200, state.traffic.recorded()));
  router.delete('/__emulator/requests', () => {
    state.traffic.clearRecorded();
    return OK();
  });

  router.get('/__emulator/launcher-document', () => jsonAnswer(200, state.launcherDocument));
  // Replaces the document, or with ?merge=1 replaces only the top-level keys given.
  router.put('/__emulator/launcher-document', (ctx) => {
    const value = jsonObject(ctx, 'the launcher document');
    state.launcherDocument = isTrue(ctx.query.get('merge'))
      ? { ...state.launcherDocument, ...value }
      : value;
    return jsonAnswer(200, state.launcherDocument);
  });

  // The news list: {updates: [...]} replaces the articles of /api/launcher/updates.
  router.get('/__emulator/news', () => jsonAnswer(200, { updates: state.news }));
  router.put('/__emulator/news', (ctx) => {
    const value = jsonObject(ctx, 'the news list');
    if (!Array.isArray(value.updates)) throw new HttpError(400, '"updates" must be a list');
    state.news = value.updates;
    return jsonAnswer(200, { updates: state.news });
  });

  // One fault object, or a list of them queued in order. All are checked first, so a
  // bad entry queues nothing.
  router.post('/__emulator/faults', (ctx) => {
    const value = ctx.json();
    const items = Array.isArray(value) ? value : [value];
    const parsed = items.map((item) => parseFault(item));
    const bad = parsed.findIndex((p) => p.error);
    if (bad >= 0) {
      const where = Array.isArray(value) ? `fault ${bad}: ` : '';
      throw new HttpError(400, where + parsed[bad].error);
    }
    for (const { fault } of parsed) state.faults.add(fault);
    return jsonAnswer(200, { ok: true, queued: parsed.length });
  });
  router.get('/__emulator/faults', () => jsonAnswer(200, state.faults.list()));
  router.delete('/__emulator/faults', () => {
    state.faults.clear();
    return OK();
  });
}
