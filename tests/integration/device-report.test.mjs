// The first sign-in of an installation through talvo-invoke: the privacy
// notice is shown once (answered through the development dialog answers),
// the device is reported once, and later requests carry its hash.
import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { beforeEach, describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { invoke, makeHome } from '../support/launcher-tools.mjs';

const PLAYER = JSON.stringify(['player@talvo.test', 'player-demo-pass', '', false]);

async function shownDialogs(answers) {
  const text = await readFile(`${answers}.log`, 'utf8').catch(() => '');
  return text.split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

describe('privacy notice and device report', () => {
  beforeEach(() => emulatorControl('POST', 'reset'));

  it('shows the notice once, reports once, then sends the hash with every request', async (t) => {
    const home = await makeHome(t);
    const answers = path.join(home, 'dialog-answers');
    await writeFile(answers, '{"dialog":"message","button":"Got it"}\n');
    const env = { TALVO_DEV_DIALOG_ANSWERS: answers };

    const { code, lines } = await invoke(home, ['Login', PLAYER, 'ShowPrivacyNoticeIfNeeded', 'ObserveDevice',
      'ObserveDevice', 'GetAccount'], { env });
    assert.equal(code, 0);
    const byCall = lines.filter((l) => l.method);
    assert.deepEqual(byCall.map((l) => l.method),
      ['Login', 'ShowPrivacyNoticeIfNeeded', 'ObserveDevice', 'ObserveDevice', 'GetAccount']);
    const hash = byCall[2].result;
    assert.match(hash, /^dev_[0-9a-f]{40}$/);
    assert.equal(byCall[3].result, hash);
    assert.equal(byCall[4].result.email, 'player@talvo.test');

    const shown = await shownDialogs(answers);
    assert.equal(shown.length, 1);
    assert.equal(shown[0].title, 'About device fingerprinting');
    assert.match(shown[0].message, /Full detail: https:\/\/talvo\.test\/privacy$/);

    const requests = await emulatorControl('GET', 'requests');
    assert.equal(requests.filter((r) => r.path === '/api/launcher/observe').length, 1);
    const account = requests.find((r) => r.path === '/api/launcher/account');
    assert.equal(account.headers['x-device-hash'], hash);

    const config = JSON.parse(await readFile(path.join(home, 'Talvo', 'config.json'), 'utf8'));
    assert.deepEqual([config.device_hash, config.privacy_notice_seen], [hash, true]);

    // The next run: no notice, no report.
    const again = await invoke(home, ['ShowPrivacyNoticeIfNeeded', 'ObserveDevice'], { env });
    assert.deepEqual(again.lines.filter((l) => l.method).map((l) => l.result), [null, hash]);
    assert.equal((await shownDialogs(answers)).length, 1);
    assert.equal((await emulatorControl('GET', 'requests')).filter((r) => r.path === '/api/launcher/observe').length, 1);
  });
});
