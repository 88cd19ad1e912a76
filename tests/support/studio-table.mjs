// The studio's conformance tables: each row is one call through talvo-invoke
// against the emulator ({ call, args }) and, in `sends`, the request the
// services must have received for it: one [method, path, body?] or a list of
// them. These helpers run the rows and read back what was recorded.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

import { emulatorControl } from './emulator.mjs';
import { invoke } from './launcher-tools.mjs';

// The rows as talvo-invoke arguments: each method name, then its arguments.
export const callArgs = (rows) => rows.flatMap((row) => [row.call, JSON.stringify(row.args)]);

// The requests a row expects, as a list (empty for a local refusal).
export const sentOf = (row) => (row.sends === undefined ? [] : Array.isArray(row.sends[0]) ? row.sends : [row.sends]);

// The requests the emulator recorded from the launcher on `home`, which
// names its install in every request: a request of a process that was still
// ending when a test reset the emulator (an earlier test's) is recorded
// after the reset, and is no request of this test.
export async function requestsOf(home) {
  const { install_uuid: install } = JSON.parse(await readFile(path.join(home, 'Talvo', 'config.json'), 'utf8'));
  return (await emulatorControl('GET', 'requests')).filter((r) => r.headers?.['x-install-uuid'] === install);
}

// The emulator's recorded requests as [method, path] and, when there was
// one, the body: parsed as JSON, or the text itself with `rawBodies`.
export function recorded(requests, { rawBodies = false } = {}) {
  return requests.map((r) => {
    const entry = [r.method, r.path];
    if (r.body !== '') entry.push(rawBodies ? r.body : JSON.parse(r.body));
    return entry;
  });
}

// Runs the rows in one talvo-invoke process, after a Login call with the
// arguments `login` when given, and answers the rows' answers in order (the
// sign-in's own answer checked and left out).
export async function runRows(home, login, rows, env = {}) {
  const { code, lines, stderr } = await invoke(home, [...(login ? ['Login', JSON.stringify(login)] : []), ...callArgs(rows)],
    { env });
  assert.equal(code, 0, stderr);
  const answers = lines.filter((l) => l.method);
  if (login) {
    const signIn = answers.shift();
    assert.equal(signIn.result?.success, true, JSON.stringify(signIn));
  }
  return answers;
}
