// The Java runtime archives under the API origin. The emulator serves the
// linux/x64 one, made from the machine's JDK in the state directory on first
// use (lib/runtime-archive.mjs); the build makes the same archive beforehand
// so the first request doesn't wait for it. Faults reshape it like any other
// answer: "tamper", "redirect", "endless", "truncate", "drop", "slow".

import path from 'node:path';
import fs from 'node:fs/promises';

import { HttpError, answer } from '../lib/answer.mjs';
import { RUNTIME_ARCHIVE_NAME, ensureRuntimeArchive } from '../lib/runtime-archive.mjs';

export const RUNTIMES_PREFIX = '/runtimes/';

// Where the state directory keeps the archive.
export function runtimeArchivePath(stateDir) {
  return path.join(stateDir, 'runtimes', RUNTIME_ARCHIVE_NAME);
}

export function registerRuntimeRoutes(router, state) {
  // One making at a time; later requests wait for the same one.
  let making = null;
  const archive = () => {
    making ??= ensureRuntimeArchive(runtimeArchivePath(state.stateDir)).finally(() => { making = null; });
    return making;
  };

  router.get(`${RUNTIMES_PREFIX}:name`, async (ctx) => {
    if (ctx.params.name !== RUNTIME_ARCHIVE_NAME) throw new HttpError(404, 'not found');
    if (!state.stateDir) throw new HttpError(404, 'no runtime archive without a state directory');
    const made = await archive();
    return answer(200, await fs.readFile(made.path), { 'content-type': 'application/zip' });
  });
}
