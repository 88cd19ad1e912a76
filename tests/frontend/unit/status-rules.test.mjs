import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { launcherStatusEffects, newsBadgeText, playCaption, utcDay } from '../../../frontend/js/status-rules.js';

const NOW = new Date('2027-03-09T23:30:00-05:00'); // already 10 March in UTC
const FRESH = { lastMotd: null, maintenanceSeen: false };

function status(fields = {}) {
  return { version: '3.10', needs_update: false, maintenance: false, maintenance_text: '', motd: '', android_url: '', ...fields };
}

describe('launcherStatusEffects', () => {
  it('shows the first MOTD without a toast and dates the card in UTC', () => {
    const effects = launcherStatusEffects(status({ motd: 'Hello' }), FRESH, NOW);
    assert.deepEqual(effects.toasts, []);
    assert.deepEqual(effects.motd, { text: 'Hello', date: '2027-03-10' });
    assert.equal(effects.lastMotd, 'Hello');
    assert.equal(effects.versionLabel, 'v3.10');
  });

  it('raises a toast for a changed MOTD, none for the same one', () => {
    const seen = { lastMotd: 'Hello', maintenanceSeen: false };
    assert.deepEqual(launcherStatusEffects(status({ motd: 'Patch day' }), seen, NOW).toasts, [{ title: 'Talvo update', text: 'Patch day' }]);
    assert.deepEqual(launcherStatusEffects(status({ motd: 'Hello' }), seen, NOW).toasts, []);
  });

  it('keeps the last MOTD when a status carries none', () => {
    const effects = launcherStatusEffects(status({ motd: '' }), { lastMotd: 'Hello', maintenanceSeen: false }, NOW);
    assert.equal(effects.motd, null);
    assert.equal(effects.lastMotd, 'Hello');
  });

  it('announces maintenance once, when it starts, and shows the maintenance pane every time', () => {
    const first = launcherStatusEffects(status({ maintenance: true, maintenance_text: 'Back at 14:00' }), FRESH, NOW);
    assert.deepEqual(first.toasts, [{ title: 'Talvo is entering maintenance', text: 'Back at 14:00' }]);
    assert.deepEqual(first.maintenance, { title: 'Server maintenance', detail: 'Back at 14:00' });
    assert.equal(first.maintenanceSeen, true);
    const again = launcherStatusEffects(status({ maintenance: true }), { lastMotd: null, maintenanceSeen: true }, NOW);
    assert.deepEqual(again.toasts, []);
    assert.deepEqual(again.maintenance, { title: 'Server maintenance', detail: 'Try again shortly.' });
    const over = launcherStatusEffects(status(), { lastMotd: null, maintenanceSeen: true }, NOW);
    assert.equal(over.maintenance, null);
    assert.equal(over.maintenanceSeen, false);
  });

  it('uses the default text for maintenance without one', () => {
    const effects = launcherStatusEffects(status({ maintenance: true }), FRESH, NOW);
    assert.equal(effects.toasts[0].text, 'The server is going down shortly.');
  });

  it('passes the Android link and the Play caption on', () => {
    const effects = launcherStatusEffects(status({ android_url: 'https://api.talvo.test/Talvo.apk', client_version: '1.4.2' }), FRESH, NOW);
    assert.equal(effects.androidURL, 'https://api.talvo.test/Talvo.apk');
    assert.equal(effects.playCaption, 'Client v1.4.2 · ready');
    assert.equal(launcherStatusEffects(status({ version: '' }), FRESH, NOW).versionLabel, null);
  });
});

describe('playCaption', () => {
  const cases = [
    ['1.4.2', undefined, 'Client v1.4.2 · ready'],
    ['1.4.2', 0, 'Client v1.4.2 · ready'],
    ['1.4.2', 52428800, 'Client v1.4.2 · 50.0 MB · ready'],
    ['2.0', 1572864, 'Client v2.0 · 1.5 MB · ready'],
    ['2.0', 1000, 'Client v2.0 · 0.0 MB · ready'],
  ];
  for (const [version, size, caption] of cases) {
    it(`reads "${caption}"`, () => assert.equal(playCaption(version, size), caption));
  }
});

describe('newsBadgeText and utcDay', () => {
  it('counts articles up to 99 and hides the badge otherwise', () => {
    assert.equal(newsBadgeText([1, 2, 3]), '3');
    assert.equal(newsBadgeText(new Array(150).fill({})), '99');
    assert.equal(newsBadgeText([]), null);
    assert.equal(newsBadgeText(null), null);
  });

  it('writes the UTC day', () => assert.equal(utcDay(new Date(Date.UTC(2027, 0, 5, 23, 59))), '2027-01-05'));
});
