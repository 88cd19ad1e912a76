// The account view's pure rules: relative times, session titles and order,
// the page's own password checks and the QR code's image address.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  dayOf, errorText, newPasswordProblem, relativeTime, sessionRows, svgImageSource,
} from '../../../frontend/js/account/account-rules.js';

const NOW = Date.parse('2026-06-01T12:00:00Z');
const ago = (seconds) => new Date(NOW - seconds * 1000).toISOString();

describe('relative time', () => {
  it('counts whole minutes, hours and days, singular for one', () => {
    const cases = [
      [null, 'unknown time'], ['', 'unknown time'], ['yesterday-ish', 'unknown time'],
      [ago(0), 'active now'], [ago(59), 'active now'], [ago(90), '1 minute ago'], [ago(59 * 60 + 59), '59 minutes ago'],
      [ago(3600), '1 hour ago'], [ago(23 * 3600 + 3599), '23 hours ago'], [ago(25 * 3600), '1 day ago'], [ago(3 * 86400), '3 days ago'],
      [new Date(NOW + 5000).toISOString(), 'active now'],
    ];
    for (const [at, expected] of cases) assert.equal(relativeTime(at, NOW), expected, String(at));
  });

  it('gives the day of a time stamp, or a dash', () => {
    assert.equal(dayOf('2025-03-14T23:30:00Z'), '2025-03-14');
    assert.equal(dayOf(null), '—');
  });
});

describe('session rows', () => {
  it('titles launcher sessions by their name and puts the current one first, then the newest', () => {
    const rows = sessionRows({
      launcher_sessions: [
        { handle: 'a', name: 'launcher-refresh-1', current: false, last_used_at: ago(7200) },
        { handle: 'b', name: 'launcher-pair-1', current: false, last_used_at: null, created_at: ago(60) },
        { handle: 'c', name: 'launcher-pair-2', current: true, last_used_at: ago(86400 * 9) },
        { handle: 'd', name: 'anything', current: false, last_used_at: null, created_at: null, expires_at: 'soon' },
      ],
      browser_sessions: [{ handle: 'e', browser: null, platform: null, ip_address: '10.0.0.1', last_active_at: ago(600) }],
    }, NOW);
    assert.deepEqual(rows.map(({ kind, handle, title, details, current }) => ({ kind, handle, title, details, current })), [
      { kind: 'launcher', handle: 'c', title: 'This launcher', details: 'active now', current: true },
      { kind: 'launcher', handle: 'b', title: 'Talvo launcher · Browser sign-in', details: 'Created 1 minute ago', current: false },
      { kind: 'browser', handle: 'e', title: 'Web dashboard · Unknown browser · Unknown OS', details: '10.0.0.1 · Last active 10 minutes ago', current: false },
      { kind: 'launcher', handle: 'a', title: 'Talvo launcher · Refreshed sign-in', details: 'Last used 2 hours ago', current: false },
      { kind: 'launcher', handle: 'd', title: 'Talvo launcher · Password sign-in', details: 'Created unknown time', current: false },
    ]);
  });

  it('takes a record without lists as no sessions', () => {
    assert.deepEqual(sessionRows(null, NOW), []);
    assert.deepEqual(sessionRows({ launcher_sessions: 'x' }, NOW), []);
  });
});

describe('password checks and texts', () => {
  it('refuses a mismatch first, then fewer than 12 characters', () => {
    assert.equal(newPasswordProblem('a-long-password', 'a-long-passworD'), 'New passwords do not match.');
    assert.equal(newPasswordProblem('11-chars-ab', '11-chars-ab'), 'New password must be at least 12 characters.');
    assert.equal(newPasswordProblem('12-chars-abc', '12-chars-abc'), '');
  });

  it('reads a rejection\'s message, empty when it has none', () => {
    assert.equal(errorText(new Error('HTTP 503')), 'HTTP 503');
    assert.equal(errorText(new Error('')), '');
    assert.equal(errorText('plain'), 'plain');
  });

  it('turns SVG text, non-ASCII included, into a base64 image address that decodes to it', () => {
    const svg = `<svg xmlns="http://www.w3.org/2000/svg"><text>é ✓</text>${'<rect/>'.repeat(20000)}</svg>`;
    const source = svgImageSource(svg);
    assert.ok(source.startsWith('data:image/svg+xml;base64,'));
    assert.equal(Buffer.from(source.split(',')[1], 'base64').toString('utf8'), svg);
  });
});
