// Signing out everywhere with remember-me on, against the real Secret Service
// and the services emulator: on success the kept credential is gone and the
// next start can't revalidate; when the services refuse, it stays. Runs
// inside keyring-session.sh.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { beforeEach, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { emulatorControl } from '../support/emulator.mjs';
import { invoke, makeHome } from '../support/launcher-tools.mjs';

const run = promisify(execFile);
const lookupArgs = ['lookup', 'service', 'com.fernhollow.talvo.launcher', 'account', 'launcher'];
const PLAYER = ['player@talvo.test', 'player-demo-pass', '', true];

async function storedToken() {
  try {
    return (await run('secret-tool', lookupArgs)).stdout;
  } catch (error) {
    if (error.code === 1 && !error.stderr) return null;  // nothing stored
    throw error;
  }
}

async function calls(home, ...args) {
  const { code, lines } = await invoke(home, args);
  assert.equal(code, 0);
  return Object.fromEntries(lines.filter((l) => l.method).map((l) => [l.method, l]));
}

describe('LogoutAll with a remembered sign-in', { skip: process.env.TALVO_KEYRING_TEST !== '1' && 'needs keyring-session.sh' }, () => {
  beforeEach(() => emulatorControl('POST', 'reset'));

  it('removes the credential so the next start signs in afresh', async (t) => {
    const home = await makeHome(t);
    const first = await calls(home, 'Login', JSON.stringify(PLAYER));
    assert.equal(first.Login.result.success, true);
    const token = await storedToken();
    assert.match(token, /^tlv_/);

    const second = await calls(home, 'RevalidateStoredToken', 'LogoutAll');
    assert.equal(second.RevalidateStoredToken.result.success, true, 'the kept sign-in worked before');
    assert.deepEqual(second.LogoutAll, { method: 'LogoutAll', result: null });
    assert.equal(await storedToken(), null);

    const third = await calls(home, 'RevalidateStoredToken');
    assert.deepEqual(third.RevalidateStoredToken.result, {
      success: false, error: 'no stored token', two_factor_methods: { device_key: false, authenticator: false, recovery: false },
    });
    const sessions = (await emulatorControl('GET', 'identity/sessions'));
    assert.ok(sessions.every((s) => !s.live), 'the services ended the session');
  });

  it('keeps the credential when the services refuse', async (t) => {
    const home = await makeHome(t);
    await calls(home, 'Login', JSON.stringify(PLAYER));
    const token = await storedToken();
    assert.match(token, /^tlv_/);

    await emulatorControl('POST', 'faults', { path: '/api/launcher/account/logout-all', status: 503 });
    const refused = await calls(home, 'LogoutAll');
    assert.equal(refused.LogoutAll.error, 'HTTP 503');
    assert.equal(await storedToken(), token);
    const later = await calls(home, 'RevalidateStoredToken');
    assert.equal(later.RevalidateStoredToken.result.success, true);
  });
});
