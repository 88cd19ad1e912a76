// The services emulator's control endpoint, for node tests (CTest sets
// TALVO_EMULATOR_CONTROL and starts the emulator for tests that need it).
import { readFileSync } from 'node:fs';
import https from 'node:https';
import path from 'node:path';

import { buildDir } from './launcher-tools.mjs';

const control = process.env.TALVO_EMULATOR_CONTROL;

export function emulatorControl(method, route, body) {
  if (!control) throw new Error('TALVO_EMULATOR_CONTROL is not set: run this test through ctest');
  const ca = readFileSync(path.join(buildDir, 'emulator-state', 'ca.crt'));
  const payload = body === undefined ? undefined : JSON.stringify(body);
  return new Promise((resolve, reject) => {
    const request = https.request(`${control}/${route}`, {
      method, ca, headers: payload ? { 'content-type': 'application/json' } : {},
    }, (response) => {
      let text = '';
      response.on('data', (chunk) => { text += chunk; });
      response.on('end', () => {
        if (response.statusCode >= 400) reject(new Error(`emulator ${method} ${route}: ${response.statusCode} ${text}`));
        else resolve(text ? JSON.parse(text) : null);
      });
    });
    request.on('error', reject);
    request.end(payload);
  });
}
