// The launcher document at the launcher API base, and the plain files the API origin
// serves beside it.

import { answer, jsonAnswer } from '../lib/answer.mjs';

export const LAUNCHER_API_BASE = '/api/launcher';

// Stands in for the Android package: small, fixed, and recognisable in a test.
export const ANDROID_PLACEHOLDER = Buffer.from('Talvo Android package placeholder (emulator)\n');

export function registerLauncherRoutes(router, state) {
  router.get(LAUNCHER_API_BASE, () => jsonAnswer(200, state.launcherDocument));

  router.get('/Talvo.apk', () => answer(200, ANDROID_PLACEHOLDER, {
    'content-type': 'application/vnd.android.package-archive',
  }));
}
