import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  CODE_FIELDS, isEmailAddress, pairPollOutcome, pairWindowMs, twoFactorOffers, verifyWindowMs,
} from '../../../frontend/js/sign-in-rules.js';
import { linkOpener } from '../../../frontend/js/link-rules.js';
import { clampPercent, loaderRowView, updateProgressView } from '../../../frontend/js/progress-rules.js';
import { VIEW_LIST, shouldRunLoader } from '../../../frontend/js/views.js';

describe('isEmailAddress', () => {
  const cases = [
    ['player@talvo.test', true], ['first.last+tag@mail.example.co', true],
    ['player@talvo', false], ['player@@talvo.test', false], ['player talvo.test', false],
    ['play er@talvo.test', false], ['@talvo.test', false], ['player@.test', false], ['', false],
  ];
  for (const [text, valid] of cases) {
    it(`${JSON.stringify(text)} is ${valid ? '' : 'not '}an address`, () => assert.equal(isEmailAddress(text), valid));
  }
});

describe('twoFactorOffers', () => {
  const cases = [
    ['only the device key', { device_key: true, authenticator: false, recovery: false }, ['device']],
    ['all three', { device_key: true, authenticator: true, recovery: true }, ['device', 'authenticator', 'recovery']],
    ['the authenticator unless refused', { device_key: false, recovery: false }, ['authenticator']],
    ['recovery only when offered', { device_key: false, authenticator: false, recovery: true }, ['recovery']],
    ['the code methods without a record', undefined, ['authenticator', 'recovery']],
    ['nothing when every flag is off', { device_key: false, authenticator: false, recovery: false }, []],
  ];
  for (const [what, methods, offers] of cases) it(what, () => assert.deepEqual(twoFactorOffers(methods), offers));

  it('describes the code field of each code method', () => {
    assert.equal(CODE_FIELDS.authenticator.inputMode, 'numeric');
    assert.equal(CODE_FIELDS.authenticator.button, 'Verify code');
    assert.equal(CODE_FIELDS.recovery.placeholder, 'Enter an unused recovery code');
    assert.equal(CODE_FIELDS.recovery.label, 'Recovery Code');
  });
});

describe('polling windows', () => {
  const pairCases = [[30, 60000], [60, 60000], [90, 90000], [undefined, 600000], [null, 600000], ['45', 600000], [0, 600000]];
  for (const [expiresIn, ms] of pairCases) {
    it(`browser sign-in with expires_in ${JSON.stringify(expiresIn)} polls ${ms / 1000} s`, () => assert.equal(pairWindowMs(expiresIn), ms));
  }
  it('browser verification runs for ttl, 180 s without one', () => {
    assert.equal(verifyWindowMs(30), 30000);
    assert.equal(verifyWindowMs(undefined), 180000);
  });
});

describe('pairPollOutcome', () => {
  const user = { id: 1, email: 'p@talvo.test' };
  const cases = [
    ['approved with a user', { success: true, user }, { kind: 'signed-in', user }],
    ['"pending" keeps polling', { success: false, error: 'pending' }, { kind: 'pending' }],
    ['an empty error keeps polling', { success: false }, { kind: 'pending' }],
    ['success without a user keeps polling', { success: true }, { kind: 'pending' }],
    ['any other error ends it', { success: false, error: 'The sign-in was denied in the browser.' },
      { kind: 'failed', message: 'The sign-in was denied in the browser.' }],
    ['"Pending" in another case is an error', { success: false, error: 'Pending' }, { kind: 'failed', message: 'Pending' }],
  ];
  for (const [what, result, outcome] of cases) it(what, () => assert.deepEqual(pairPollOutcome(result), outcome));
});

describe('links, progress and view loaders', () => {
  it('opens web addresses directly and paths through the hand-off', () => {
    assert.equal(linkOpener('https://talvo.test/news'), 'OpenExternal');
    assert.equal(linkOpener('HTTP://talvo.test'), 'OpenExternal');
    assert.equal(linkOpener('/user/profile#discord'), 'OpenWithHandoff');
    assert.equal(linkOpener('httpsfoo'), 'OpenWithHandoff');
  });

  it('clamps and rounds progress', () => {
    assert.deepEqual([clampPercent(-5), clampPercent(140), clampPercent('x'), clampPercent(42.6)], [0, 100, 0, 42.6]);
    assert.deepEqual(updateProgressView({ title: 'Updating', detail: 'Step 2', pct: 42.6 }),
      { title: 'Updating', detail: 'Step 2', width: '42.6%', percent: '43%' });
  });

  it('writes a loader row from detail, title or error', () => {
    assert.equal(loaderRowView({ title: 'Java runtime', detail: 'Extracting', pct: 50 }).text, 'Extracting');
    assert.equal(loaderRowView({ title: 'Java runtime', detail: '', pct: 50 }).text, 'Java runtime');
    const failed = loaderRowView({ title: 'Talvo.jar', detail: 'x', pct: 120, done: true, err: 'disk full' });
    assert.deepEqual(failed, { text: 'Error — disk full', done: true, failed: true, width: '100%', percent: '100%' });
  });

  it('runs a loader once per sign-in period, the account and support views on every visit', () => {
    const loaded = new Set(['news', 'account', 'support']);
    assert.equal(shouldRunLoader('news', loaded), false);
    assert.equal(shouldRunLoader('settings', loaded), true);
    assert.equal(shouldRunLoader('account', loaded), true);
    assert.equal(shouldRunLoader('support', loaded), true);
    assert.equal(VIEW_LIST.length, 22);
    assert.deepEqual([VIEW_LIST[0], VIEW_LIST[21]], ['home', 'settings']);
  });
});
