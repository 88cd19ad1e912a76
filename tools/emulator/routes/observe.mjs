// The launcher's one-time device report. The answer's device hash is derived from
// the install UUID, so a repeated report of one installation gets the same hash.

import { createHash } from 'node:crypto';

import { HttpError, jsonAnswer } from '../lib/answer.mjs';
import { LAUNCHER_API_BASE } from './launcher.mjs';

const STRINGS = ['install_uuid', 'os', 'timezone', 'cpu_model', 'launcher_version'];
const NUMBERS = ['cpu_cores', 'ram_bytes'];

function observe(state, ctx) {
  const body = ctx.json();
  if (body === null || typeof body !== 'object' || Array.isArray(body)) {
    throw new HttpError(400, 'request body must be a JSON object');
  }
  for (const key of STRINGS) {
    if (typeof body[key] !== 'string') throw new HttpError(400, `missing field ${key}`);
  }
  for (const key of NUMBERS) {
    if (!Number.isSafeInteger(body[key])) throw new HttpError(400, `field ${key} must be an integer`);
  }
  if (body.install_uuid === '') throw new HttpError(400, 'missing field install_uuid');
  const hash = createHash('sha256').update(`device:${body.install_uuid}`).digest('hex');
  state.devices.set(hash, body);
  return jsonAnswer(200, { device_hash: `dev_${hash.slice(0, 40)}` });
}

export function registerObserveRoutes(router, state) {
  router.post(`${LAUNCHER_API_BASE}/observe`, (ctx) => observe(state, ctx));
}
