// The support view's rules: screenshot choice, the report a submission
// sends, ticket entries and lines, and hand-off paths that stay paths.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  SCREENSHOT_REFUSED, attachmentLabel, attachmentPath, dataUrlBase64, messageLines, reportPayload,
  screenshotProblem, ticketActions, ticketEntries, ticketLabel, ticketPath, unreadCount,
} from '../../../frontend/js/support/support-rules.js';

const MB10 = 10485760;

describe('screenshot choice', () => {
  it('takes up to five PNG, JPEG or WebP files of at most 10 MB', () => {
    const png = { type: 'image/png', size: MB10 };
    const cases = [
      [[], null],
      [[png, { type: 'image/jpeg', size: 1 }, { type: 'image/webp', size: 2 }], null],
      [[png, png, png, png, png], null],
      [[png, png, png, png, png, png], SCREENSHOT_REFUSED],
      [[{ type: 'image/png', size: MB10 + 1 }], SCREENSHOT_REFUSED],
      [[{ type: 'image/gif', size: 10 }], SCREENSHOT_REFUSED],
      [[{ type: '', size: 10 }], SCREENSHOT_REFUSED],
    ];
    for (const [files, expected] of cases) assert.equal(screenshotProblem(files), expected, JSON.stringify(files));
  });

  it('reads the base64 text of a data URL', () => {
    assert.equal(dataUrlBase64('data:image/png;base64,iVBORw0KGgo='), 'iVBORw0KGgo=');
    assert.equal(dataUrlBase64('nonsense'), '');
  });
});

describe('the report a submission sends', () => {
  const form = { subject: 'Crash', category: 'bug', note: 'It crashed', viewRequestId: 'view-id' };

  it('without diagnostics carries only the four keys, with the view\'s request id', () => {
    const { payload } = reportPayload({ ...form, includeDiagnostics: false, previewText: '{"os":"x"}', previewRequestId: '' });
    assert.deepEqual(payload, { request_id: 'view-id', subject: 'Crash', category: 'bug', note: 'It crashed' });
  });

  it('with diagnostics needs a preview and lets the form replace its category', () => {
    assert.deepEqual(reportPayload({ ...form, includeDiagnostics: true, previewText: '', previewRequestId: '' }),
      { error: 'Collect and review the diagnostic preview first.' });
    const previewText = JSON.stringify({ request_id: 'p-id', category: 'technical', os: 'linux/amd64' }, null, 2);
    const { payload } = reportPayload({ ...form, includeDiagnostics: true, previewText, previewRequestId: 'p-id' });
    assert.deepEqual(payload, { request_id: 'p-id', category: 'bug', os: 'linux/amd64', subject: 'Crash', note: 'It crashed' });
    for (const broken of ['{"os":', '[1]', 'null']) {
      assert.match(reportPayload({ ...form, includeDiagnostics: true, previewText: broken, previewRequestId: 'p-id' }).error,
        /no longer valid JSON/, broken);
    }
  });
});

describe('tickets', () => {
  it('reads the list leniently and counts the unread ones', () => {
    const entries = ticketEntries({ tickets: { data: [
      { reference: 'AB12CD34', subject: 'Crash', status: 'open', unread: true },
      { reference: 'ZZ99ZZ99', subject: 7, status: 'closed', unread: 'yes' },
      null,
    ] } });
    assert.deepEqual(entries, [
      { reference: 'AB12CD34', subject: 'Crash', status: 'open', unread: true },
      { reference: 'ZZ99ZZ99', subject: '', status: 'closed', unread: false },
    ]);
    assert.equal(unreadCount(entries), 1);
    assert.deepEqual(ticketEntries({}), []);
    assert.deepEqual(ticketEntries(null), []);
    assert.equal(ticketLabel(entries[0]), '● AB12CD34 · Crash · open');
    assert.equal(ticketLabel(entries[1]), 'ZZ99ZZ99 ·  · closed');
  });

  it('writes each message and attachment line', () => {
    assert.deepEqual(messageLines({ author_name: 'Ann', created_at: '2026-01-02T03:04:05Z', body: '<b>hi</b>' }),
      { head: 'Ann · 2026-01-02T03:04:05Z', body: '<b>hi</b>' });
    assert.deepEqual(messageLines({ author_name: 'Staff', created_at: 't', internal: true, edited_at: 'e', deleted_at: 'd', body: 'x' }),
      { head: 'Staff · t · staff note · edited', body: '[Message deleted]' });
    assert.equal(attachmentLabel({ name: 'shot.png', bytes: 1025 }), 'shot.png · 2 KB');
    assert.equal(attachmentLabel({ name: 'shot.png', bytes: 1024 }), 'shot.png · 1 KB');
    assert.equal(attachmentLabel({ name: 'old.png', bytes: 5, expired_at: '2026-01-01' }), 'old.png · expired');
  });

  it('keeps an attachment id inside its hand-off path', () => {
    assert.equal(ticketPath('AB12CD34'), '/support/AB12CD34');
    assert.equal(attachmentPath('AB12CD34', 'att7'), '/support/AB12CD34/attachments/att7');
    assert.equal(attachmentPath('AB12CD34', '../../account?x=1#y'),
      '/support/AB12CD34/attachments/%2E%2E%2F%2E%2E%2Faccount%3Fx%3D1%23y');
    assert.equal(attachmentPath('AB12CD34', '..'), '/support/AB12CD34/attachments/%2E%2E');
    assert.equal(attachmentPath('AB12CD34', 42), '/support/AB12CD34/attachments/42');
  });

  it('offers close, reopen, reply and continue by status', () => {
    assert.deepEqual(ticketActions({ status: 'open' }), { toggle: 'Close ticket', closeNext: true, reply: true, destination: null });
    assert.deepEqual(ticketActions({ status: 'closed' }), { toggle: 'Reopen ticket', closeNext: false, reply: false, destination: null });
    assert.deepEqual(ticketActions({ status: 'merged', destination: 'XY12XY12' }),
      { toggle: null, closeNext: true, reply: false, destination: 'XY12XY12' });
  });
});
