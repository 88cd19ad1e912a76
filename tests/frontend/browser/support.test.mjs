// The support view against the fake backend: a report reviewed and turned
// into one ticket with its screenshots (retries upload only what is missing),
// the screenshot rules, the conversation with outside text kept text, close,
// reopen and replies that keep their request id until they succeed, the
// sidebar's unread badge with its 30-second refresh, and the page's quality
// at three window sizes.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { PLAYER, openDashboard, startBrowser, stopBrowser } from '../support/browser.mjs';
import { contrastShortfalls, shortfallsNow } from '../support/contrast.mjs';
import { auditAtEverySize } from '../support/view-audit.mjs';

before(startBrowser);
after(stopBrowser);

const HOSTILE = '<img src=x onerror="window.pwned=1">';
const REFUSED = 'Choose at most five PNG, JPEG or WebP screenshots, each at most 10 MB.';
// A one-pixel PNG, and JPEG-like bytes (the view only reads them).
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');
const JPEG = Buffer.concat([Buffer.from([0xff, 0xd8, 0xff, 0xe0]), Buffer.from(Array.from({ length: 256 }, (_, i) => i))]);

// A small support desk inside the page: tickets made by SubmitSupportReport
// (one per request id), uploads that can be made to fail, replies, status.
function deskSetup({ hostile }) {
  const desk = { tickets: [], made: 0, failUploads: { accept: 0, fail: 0 }, failReplies: 0 };
  window.desk = desk;
  const find = (reference) => {
    const ticket = desk.tickets.find((t) => t.reference === reference);
    if (!ticket) throw new Error('ticket not found');
    return ticket;
  };
  window.talvoFake.answer('SubmitSupportReport', (payload) => {
    const known = desk.tickets.find((t) => t.request_id === payload.request_id);
    if (known) return known.reference;
    desk.made += 1;
    const reference = `TK${String(desk.made).padStart(6, '0')}`;
    desk.tickets.push({
      reference, request_id: payload.request_id, subject: payload.subject, status: 'open', unread: false,
      messages: [{ author_name: 'Demo Player', created_at: '2026-12-16T10:00:00Z', internal: false, body: payload.note }],
      attachments: [],
    });
    return reference;
  });
  window.talvoFake.answer('UploadSupportScreenshot', (reference, base64, requestId) => {
    const ticket = find(reference);
    if (desk.failUploads.accept > 0) desk.failUploads.accept -= 1;
    else if (desk.failUploads.fail > 0) {
      desk.failUploads.fail -= 1;
      throw new Error('attachment storage unavailable');
    }
    ticket.attachments.push({ id: `att${ticket.attachments.length + 1}`, name: 'screenshot.png', bytes: base64.length, expired_at: null, requestId });
    return null;
  });
  window.talvoFake.answer('GetSupportTickets', () => ({
    tickets: { data: desk.tickets.map(({ reference, subject, status, unread }) => ({ reference, subject, status, unread })) },
  }));
  window.talvoFake.answer('GetSupportTicket', (reference) => {
    const ticket = find(reference);
    ticket.unread = false;
    return ticket;
  });
  window.talvoFake.answer('ReplySupportTicket', (reference, body) => {
    if (desk.failReplies > 0) {
      desk.failReplies -= 1;
      throw new Error('busy');
    }
    find(reference).messages.push({ author_name: 'Demo Player', created_at: '2026-12-16T11:00:00Z', internal: false, body });
    return null;
  });
  window.talvoFake.answer('SetSupportTicketClosed', (reference, closed) => {
    find(reference).status = closed ? 'closed' : 'open';
    return null;
  });
  // A ticket from earlier, with staff's answers and an attachment.
  desk.tickets.push({
    reference: 'OLD00001', request_id: 'x', subject: hostile, status: 'open', unread: true, discord_url: 'https://discord.test/t/1',
    messages: [
      { author_name: hostile, created_at: '2026-12-15T09:00:00Z', internal: false, body: `${hostile}\nsecond line` },
      { author_name: 'Staff', created_at: '2026-12-15T10:00:00Z', internal: true, edited_at: '2026-12-15T10:05:00Z', body: 'note' },
      { author_name: 'Staff', created_at: '2026-12-15T11:00:00Z', internal: false, deleted_at: '2026-12-15T11:01:00Z', body: 'gone' },
    ],
    attachments: [
      { id: '../../account', name: 'shot.png', bytes: 2049, expired_at: null },
      { id: 'att2', name: 'old.png', bytes: 10, expired_at: '2026-12-15T12:00:00Z' },
    ],
  });
}

async function openSupport(t, options = {}) {
  const opened = await openDashboard(t, PLAYER, { setup: deskSetup, arg: { hostile: HOSTILE }, ...options });
  const { page } = opened;
  await page.click('.sidebar [data-view="support"]');
  await page.waitForSelector('#supportTickets .support-ticket');
  return opened;
}

const status = (page) => page.locator('#supportStatus').innerText();
const waitForStatus = (page, pattern) => page.waitForFunction(
  (source) => new RegExp(source).test(document.getElementById('supportStatus').textContent), pattern.source,
);
const desk = (page) => page.evaluate(() => window.desk);

describe('support report', () => {
  it('creates one ticket from the reviewed preview and uploads only the missing screenshots on a retry', async (t) => {
    const { page, callsTo } = await openSupport(t);
    await page.fill('#supportSubject', 'Game crashes');
    await page.selectOption('#supportCategory', 'bug');
    await page.fill('#supportDescription', 'It crashes on start.');
    await page.click('#supportSubmit');
    assert.equal(await status(page), 'Collect and review the diagnostic preview first.');
    assert.equal((await callsTo('SubmitSupportReport')).length, 0);

    await page.click('#supportPreviewButton');
    await waitForStatus(page, /^Review the diagnostic preview before sending\.$/);
    const preview = JSON.parse(await page.inputValue('#supportPreview'));
    assert.equal(preview.category, 'technical');
    assert.match(await page.inputValue('#supportPreview'), /^\{\n {2}"request_id"/);
    // The player removes a line of the preview before sending.
    delete preview.ping_game;
    await page.fill('#supportPreview', JSON.stringify(preview, null, 2));

    await page.setInputFiles('#supportScreenshots', [
      { name: 'a.png', mimeType: 'image/png', buffer: PNG }, { name: 'b.jpg', mimeType: 'image/jpeg', buffer: JPEG },
    ]);
    await page.waitForFunction(() => document.querySelectorAll('#supportThumbs img').length === 2);
    const sizes = await page.$$eval('#supportThumbs img', (images) => images.map((image) => [image.clientWidth <= 160, image.clientHeight <= 100]));
    assert.deepEqual(sizes, [[true, true], [true, true]]);

    await page.evaluate(() => { window.desk.failUploads = { accept: 1, fail: 1 }; });
    await page.click('#supportSubmit');
    await waitForStatus(page, /Ticket TK000001 is already saved\. Retry to finish the uploads\.$/);
    assert.equal(await status(page), 'attachment storage unavailable Ticket TK000001 is already saved. Retry to finish the uploads.');
    assert.equal(await page.isDisabled('#supportSubmit'), false);
    await page.click('#supportSubmit');
    await waitForStatus(page, /^Ticket TK000001 is ready\./);
    assert.equal(await status(page), 'Ticket TK000001 is ready. Staff can reply here or in your linked Discord conversation.');

    const submits = await callsTo('SubmitSupportReport');
    assert.equal(submits.length, 1, 'the retry made no second ticket');
    const [payload] = submits[0];
    assert.equal(payload.request_id, preview.request_id);
    assert.deepEqual([payload.subject, payload.category, payload.note], ['Game crashes', 'bug', 'It crashes on start.']);
    assert.equal('ping_game' in payload, false, 'what the player cut stays out');
    const uploads = await callsTo('UploadSupportScreenshot');
    assert.equal(uploads.length, 3);
    assert.deepEqual(uploads.map(([reference]) => reference), ['TK000001', 'TK000001', 'TK000001']);
    assert.equal(uploads[0][1], PNG.toString('base64'));
    assert.equal(uploads[1][1], JPEG.toString('base64'));
    assert.deepEqual(uploads[2], uploads[1], 'the retry sent the failed screenshot again with its own id');
    assert.notEqual(uploads[0][2], uploads[1][2]);
    const [ticket] = (await desk(page)).tickets.filter((entry) => entry.reference === 'TK000001');
    assert.equal(ticket.attachments.length, 2);

    // The new ticket's conversation opens; the form starts afresh.
    await page.waitForFunction(() => document.getElementById('supportTicketHeading').textContent === 'TK000001 · Game crashes');
    assert.equal(await page.inputValue('#supportSubject'), '');
    assert.equal(await page.inputValue('#supportPreview'), '');
    assert.equal(await page.locator('#supportThumbs li').count(), 0);
    assert.equal(await page.isChecked('#supportIncludeDiagnostics'), true);
  });

  it('sends only the four keys without diagnostics, and a new request id for the next report', async (t) => {
    const { page, callsTo } = await openSupport(t);
    for (const subject of ['First', 'Second']) {
      await page.fill('#supportSubject', subject);
      await page.fill('#supportDescription', 'words');
      await page.uncheck('#supportIncludeDiagnostics');
      await page.click('#supportSubmit');
      await waitForStatus(page, /is ready\./);
    }
    const submits = (await callsTo('SubmitSupportReport')).map(([payload]) => payload);
    assert.deepEqual(submits.map((payload) => Object.keys(payload).sort()), [
      ['category', 'note', 'request_id', 'subject'], ['category', 'note', 'request_id', 'subject'],
    ]);
    assert.notEqual(submits[0].request_id, submits[1].request_id);
    assert.equal((await callsTo('PreviewSupportReport')).length, 0);
  });

  it('refuses six screenshots, an oversized one and another type, and clears the choice', async (t) => {
    const { page } = await openSupport(t);
    const png = (name) => ({ name, mimeType: 'image/png', buffer: PNG });
    const choices = [
      ['one', 'two', 'three', 'four', 'five', 'six'].map((name) => png(`${name}.png`)),
      [{ name: 'big.png', mimeType: 'image/png', buffer: Buffer.alloc(10485761) }],
      [{ name: 'anim.gif', mimeType: 'image/gif', buffer: PNG }],
    ];
    for (const files of choices) {
      await page.setInputFiles('#supportScreenshots', [png('ok.png')]);
      await page.waitForFunction(() => document.querySelectorAll('#supportThumbs img').length === 1);
      await page.setInputFiles('#supportScreenshots', files);
      await waitForStatus(page, new RegExp(`^${REFUSED.replace(/\./g, '\\.')}$`));
      assert.equal(await page.locator('#supportThumbs li').count(), 0);
      assert.equal(await page.$eval('#supportScreenshots', (input) => input.files.length), 0);
      await page.evaluate(() => { document.getElementById('supportStatus').textContent = ''; });
    }
  });
});

describe('tickets', () => {
  it('shows the conversation as text and hands attachments off by an encoded path', async (t) => {
    const { page, callsTo } = await openSupport(t);
    assert.equal(await page.locator('#supportTickets .support-ticket').first().innerText(), `● OLD00001 · ${HOSTILE} · open`);
    await page.click('#supportTickets .support-ticket');
    await page.waitForSelector('#supportConversation:not(.hide)');
    assert.equal(await page.locator('#supportTicketHeading').innerText(), `OLD00001 · ${HOSTILE}`);
    const messages = await page.$$eval('#supportMessages > li', (items) => items.map((item) => [
      item.querySelector('.support-message-head').textContent, item.querySelector('.support-message-body').textContent,
    ]));
    assert.deepEqual(messages, [
      [`${HOSTILE} · 2026-12-15T09:00:00Z`, `${HOSTILE}\nsecond line`],
      ['Staff · 2026-12-15T10:00:00Z · staff note · edited', 'note'],
      ['Staff · 2026-12-15T11:00:00Z', '[Message deleted]'],
    ]);
    assert.equal(await page.locator('#supportConversation img').count(), 0, 'no markup from the services');
    assert.equal(await page.evaluate(() => window.pwned), undefined);
    assert.deepEqual(await page.$$eval('#supportAttachments .support-attachment-name', (names) => names.map((n) => n.textContent)),
      ['shot.png · 3 KB', 'old.png · expired']);
    assert.equal(await page.locator('#supportAttachments button').count(), 1, 'an expired attachment has no download');
    await page.click('#supportAttachments button');
    await page.click('#supportOpenTicket');
    await page.click('#supportOpenDiscord');
    assert.deepEqual(await callsTo('OpenWithHandoff'), [
      ['/support/OLD00001/attachments/%2E%2E%2F%2E%2E%2Faccount'], ['/support/OLD00001'],
    ]);
    assert.deepEqual(await callsTo('OpenExternal'), [['https://discord.test/t/1']]);
    // Reading the ticket marked it read.
    await page.click('#supportRefresh');
    await page.waitForFunction(() => !document.querySelector('#supportTickets .support-ticket').textContent.startsWith('●'));
    assert.equal(await page.locator('#supportBadge').isVisible(), false);
  });

  it('closes and reopens, and a failed reply keeps its request id until it goes through', async (t) => {
    const { page, callsTo } = await openSupport(t);
    await page.click('#supportTickets .support-ticket');
    await page.waitForSelector('#ticketReplyForm:not(.hide)');
    await page.evaluate(() => { window.desk.failReplies = 1; });
    await page.fill('#ticketReplyText', 'Still broken');
    await page.click('#ticketReplySend');
    await waitForStatus(page, /^busy$/);
    assert.equal(await page.isDisabled('#ticketReplySend'), false);
    await page.click('#ticketReplySend');
    await page.waitForFunction(() => document.querySelectorAll('#supportMessages > li').length === 4);
    await page.fill('#ticketReplyText', 'And another');
    await page.click('#ticketReplySend');
    await page.waitForFunction(() => document.querySelectorAll('#supportMessages > li').length === 5);
    const ids = (await callsTo('ReplySupportTicket')).map(([, , id]) => id);
    assert.equal(ids.length, 3);
    assert.equal(ids[0], ids[1], 'the resend kept its request id');
    assert.notEqual(ids[2], ids[1], 'a successful reply gets a new one');
    assert.equal(await page.inputValue('#ticketReplyText'), '');

    await page.click('#supportToggleClosed');
    await page.waitForFunction(() => document.getElementById('supportToggleClosed').textContent === 'Reopen ticket');
    assert.equal(await page.locator('#ticketReplyForm').isVisible(), false);
    assert.match(await page.locator('#supportTickets .support-ticket').first().innerText(), / · closed$/);
    await page.click('#supportToggleClosed');
    await page.waitForFunction(() => document.getElementById('supportToggleClosed').textContent === 'Close ticket');
    assert.deepEqual(await callsTo('SetSupportTicketClosed'), [['OLD00001', true], ['OLD00001', false]]);
  });

  it('offers the merged ticket\'s destination instead of close and reply', async (t) => {
    const { page } = await openSupport(t);
    await page.evaluate(() => {
      const [old] = window.desk.tickets;
      old.status = 'merged';
      old.destination = 'NEW00002';
      window.desk.tickets.push({ reference: 'NEW00002', subject: 'Merged here', status: 'open', unread: false, messages: [], attachments: [] });
    });
    await page.click('#supportRefresh');
    await page.waitForFunction(() => document.querySelectorAll('#supportTickets .support-ticket').length === 2);
    await page.click('#supportTickets [data-reference="OLD00001"]');
    await page.waitForSelector('#supportContinue:not(.hide)');
    assert.equal(await page.locator('#supportContinue').innerText(), 'Continue in NEW00002');
    assert.equal(await page.locator('#supportToggleClosed').isVisible(), false);
    assert.equal(await page.locator('#ticketReplyForm').isVisible(), false);
    await page.click('#supportContinue');
    await page.waitForFunction(() => document.getElementById('supportTicketHeading').textContent === 'NEW00002 · Merged here');
  });

  it('counts unread tickets in the sidebar badge and refreshes it every 30 seconds', async (t) => {
    const { page } = await openDashboard(t, PLAYER, { setup: deskSetup, arg: { hostile: HOSTILE }, clock: 'paused' });
    await page.waitForFunction(() => document.getElementById('supportBadge').textContent === '1');
    assert.equal(await page.locator('#supportBadge').isVisible(), true);
    await page.evaluate(() => {
      window.desk.tickets.push({ reference: 'STAFF003', subject: 's', status: 'open', unread: true, messages: [], attachments: [] });
    });
    await page.clock.runFor(29000);
    assert.equal(await page.locator('#supportBadge').innerText(), '1');
    await page.clock.runFor(1500);
    await page.waitForFunction(() => document.getElementById('supportBadge').textContent === '2');
    await page.evaluate(() => window.desk.tickets.forEach((ticket) => { ticket.unread = false; }));
    await page.clock.runFor(30000);
    await page.waitForFunction(() => document.getElementById('supportBadge').classList.contains('hide'));
  });
});

describe('page quality', () => {
  it('finds nothing serious with a preview and a conversation, in either scheme, at three sizes', async (t) => {
    const { page, screenshot } = await openSupport(t);
    await page.fill('#supportSubject', 'Game crashes');
    await page.fill('#supportDescription', 'It crashes on start.');
    await page.click('#supportPreviewButton');
    await waitForStatus(page, /^Review the diagnostic preview/);
    await page.setInputFiles('#supportScreenshots', [{ name: 'a.png', mimeType: 'image/png', buffer: PNG }]);
    await page.click('#supportTickets .support-ticket');
    await page.waitForSelector('#supportConversation:not(.hide)');
    await page.mouse.move(0, 0);
    const checks = [
      { what: 'subject field border', selector: '#supportSubject', property: 'borderTopColor', behind: '.support-card', minimum: 3 },
      { what: 'ticket button border', selector: '.support-ticket', property: 'borderTopColor', behind: '.support-card', minimum: 3 },
    ];
    const findings = [];
    findings.push(...(await auditAtEverySize(page, screenshot, {
      view: 'support',
      boxes: '.support-card, .support-ticket, .support-message, .button',
      perScheme: (scheme) => shortfallsNow(page, checks, scheme),
    })));
    findings.push(...(await contrastShortfalls(page, checks)));
    assert.deepEqual(findings, []);
  });
});
