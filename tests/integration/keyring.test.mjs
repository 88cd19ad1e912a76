// The sign-in token against a real Secret Service, through the launcher's own
// start-up: a token left in an old config.json moves into the keyring, and
// switching remember-me off removes it. Runs inside keyring-session.sh.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';
import { promisify } from 'node:util';

import { invoke, makeHome } from '../support/launcher-tools.mjs';

const run = promisify(execFile);
const lookupArgs = ['lookup', 'service', 'com.fernhollow.talvo.launcher', 'account', 'launcher'];

async function storedToken() {
  try {
    const { stdout } = await run('secret-tool', lookupArgs);
    return stdout;
  } catch (error) {
    if (error.code === 1 && !error.stderr) return null;  // nothing stored
    throw error;
  }
}

function storeToken(value) {
  return new Promise((resolve, reject) => {
    const child = execFile('secret-tool', ['store', '--label=test', ...lookupArgs.slice(1)], (error) => {
      if (error) reject(error);
      else resolve();
    });
    child.stdin.end(value);
  });
}

async function writeConfig(home, config) {
  await mkdir(path.join(home, 'Talvo'), { recursive: true });
  await writeFile(path.join(home, 'Talvo', 'config.json'), JSON.stringify(config));
}

describe('credential store through start-up', { skip: process.env.TALVO_KEYRING_TEST !== '1' && 'needs keyring-session.sh' }, () => {
  const token = 'tok_' + 'a1b2c3d4'.repeat(6);

  it('moves a token from an old config file into the keyring', async (t) => {
    const home = await makeHome(t);
    await writeConfig(home, { token, remember_me: true, username: 'player@talvo.test' });
    const { lines } = await invoke(home, ['Version']);
    assert.deepEqual(lines, [{ method: 'Version', result: '3.10' }]);
    assert.equal(await storedToken(), token);
    const config = await readFile(path.join(home, 'Talvo', 'config.json'), 'utf8');
    assert.ok(!config.includes(token), 'the token is gone from the file');
    assert.equal(JSON.parse(config).username, 'player@talvo.test');
  });

  it('removes the stored token when remember-me is off', async (t) => {
    const home = await makeHome(t);
    await storeToken(token);
    assert.equal(await storedToken(), token);

    await writeConfig(home, { remember_me: false, username: 'player@talvo.test' });
    await invoke(home, ['Version']);
    assert.equal(await storedToken(), null);
    const config = JSON.parse(await readFile(path.join(home, 'Talvo', 'config.json'), 'utf8'));
    assert.equal(config.username, '', 'without remember-me no identity is kept');
  });
});
