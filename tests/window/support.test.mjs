// Support in the real launcher window against the services emulator: the
// preview shows the session token and a home path redacted, a ticket is
// created with two screenshots chosen in the screenshot picker, a failed upload is retried without a second ticket and with only
// the missing screenshot, a staff reply shows the unread badge within the
// 30-second refresh, and the ticket is closed and reopened. Screenshots of
// the preview and of the conversation are kept in the artefacts folder.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFile } from 'node:child_process';
import { appendFile, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';
import { promisify } from 'node:util';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import {
  openLauncherWindow, screenshotDisplay, signInThroughWindow, waitFor,
} from '../support/window.mjs';

const run = promisify(execFile);
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

const text = (driver, id) => driver.executeScript(`return document.getElementById('${id}').textContent`);
const statusText = (driver) => text(driver, 'supportStatus');

// Clicks an element of the scrolling main area once it is in view.
async function click(driver, locator) {
  const element = await driver.findElement(locator);
  await driver.executeScript("arguments[0].scrollIntoView({ block: 'center', behavior: 'instant' })", element);
  await element.click();
}

async function shot(name) {
  const picture = await screenshotDisplay(name);
  assert.ok(picture.spread > 0.02, `screenshot ${picture.file} looks blank`);
}

// The bearer token the launcher sends with its requests after the sign-in.
async function sessionToken() {
  const bearer = await waitFor(async () => (await emulatorControl('GET', 'requests'))
    .map((request) => request.headers.authorization).filter(Boolean).pop(), { what: 'a request with the token' });
  return bearer.replace(/^Bearer /, '');
}

describe('support in the launcher window', () => {
  it('previews redacted, creates one ticket with two screenshots, shows a staff reply and closes and reopens', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'reset');
    await emulatorControl('DELETE', 'requests');
    const png = path.join(home, 'crash.png');
    const jpeg = path.join(home, 'menu.jpg');
    await run('convert', ['-size', '320x200', 'gradient:red-blue', png]);
    await run('convert', ['-size', '200x320', 'plasma:fractal', '-quality', '85', jpeg]);

    const { driver } = await openLauncherWindow(t, home);
    await signInThroughWindow(driver);
    const token = await sessionToken();
    // What a log might hold: the token itself and a path that names a user.
    await appendFile(path.join(home, 'Talvo', 'launcher.log'),
      `2026-12-16T10:00:00Z debug: retrying with ${token}\n2026-12-16T10:00:01Z saved /home/alice/Talvo/config.json\n`);
    await mkdir(path.join(home, 'Talvo', 'logs'), { recursive: true });
    await writeFile(path.join(home, 'Talvo', 'logs', 'session-latest.txt'), 'client: login password=hunter2; ok\n');

    await click(driver, { css: '.sidebar [data-view="support"]' });
    // The view loads on first opening: its form is not there at once.
    await waitFor(() => driver.executeScript(
      "return document.querySelector('section.view[data-view=\"support\"]:not([data-parts]) #supportForm') !== null"),
    { what: 'the support view' });
    await driver.findElement({ id: 'supportSubject' }).sendKeys('Client closes on start');
    await driver.findElement({ id: 'supportDescription' }).sendKeys('It closes right after the loading screen.');
    await click(driver, { id: 'supportPreviewButton' });
    await waitFor(async () => (await statusText(driver)) === 'Review the diagnostic preview before sending.',
      { timeoutMs: 30000, what: 'the preview' });
    const preview = JSON.parse(await driver.executeScript("return document.getElementById('supportPreview').value"));
    assert.equal(preview.category, 'technical');
    assert.equal(preview.launcher_version, '3.10');
    assert.match(preview.launcher_log_tail, /retrying with \[REDACTED\]\n.*saved \[REDACTED\]\/Talvo\/config\.json/);
    assert.equal(preview.client_log_tail, 'client: login [REDACTED]; ok\n');
    assert.equal(JSON.stringify(preview).includes(token), false, 'the token shows in the preview');
    assert.equal(JSON.stringify(preview).includes('alice'), false);
    assert.match(preview.ping_cache_cdn, /^\d+ms$/, 'the API host is reached at the emulator');

    // Under WebDriver the web view hands file choosers to the automation
    // session, which takes the files as the input's keys (one path a line).
    await driver.findElement({ id: 'supportScreenshots' }).sendKeys(`${png}\n${jpeg}`);
    await waitFor(async () => (await driver.executeScript(
      "return [...document.querySelectorAll('#supportThumbs img')].filter((image) => image.complete && image.naturalWidth > 0).length")) === 2,
    { what: 'two thumbnails' });
    await shot('window-support-preview');

    // The second upload fails once: the ticket stays, the retry sends only it.
    await emulatorControl('POST', 'support/upload-faults', { accept: 1, fail: 1 });
    await click(driver, { id: 'supportSubmit' });
    await waitFor(async () => / is already saved\. Retry to finish the uploads\.$/.test(await statusText(driver)),
      { timeoutMs: 30000, what: 'the failed upload' });
    await click(driver, { id: 'supportSubmit' });
    await waitFor(async () => /^Ticket [A-Z0-9]+ is ready\./.test(await statusText(driver)), { timeoutMs: 30000, what: 'the ticket' });

    const desk = await emulatorControl('GET', 'support');
    assert.equal(desk.tickets.length, 1, 'the retry made a second ticket');
    const [ticket] = desk.tickets;
    assert.equal(ticket.subject, 'Client closes on start');
    assert.deepEqual(ticket.attachments.map((attachment) => attachment.sha256),
      [sha256(await readFile(png)), sha256(await readFile(jpeg))], 'screenshots arrive byte-identical');
    assert.deepEqual(ticket.attachments.map((attachment) => attachment.name), ['screenshot.png', 'screenshot.png']);
    const uploads = (await emulatorControl('GET', 'requests')).filter((request) => request.path.endsWith('/attachments'));
    assert.equal(uploads.length, 3, 'two uploads and one retry');
    assert.equal(JSON.stringify(desk.diagnostics).includes(token), false, 'the token left the machine');

    await waitFor(async () => (await text(driver, 'supportTicketHeading')) === `${ticket.reference} · Client closes on start`,
      { what: 'the new ticket\'s conversation' });
    await driver.executeScript(
      "document.getElementById('supportConversation').scrollIntoView({ block: 'start', behavior: 'instant' })");
    await shot('window-support-conversation');

    // Staff answer at the services: the badge shows it with the next refresh.
    await emulatorControl('POST', `support/tickets/${ticket.reference}/staff-reply`, { body: 'Which graphics card do you use?' });
    await waitFor(async () => (await text(driver, 'supportBadge')) === '1', { timeoutMs: 35000, what: 'the unread badge' });

    await click(driver, { css: `#supportTickets [data-reference="${ticket.reference}"]` });
    await waitFor(async () => (await driver.executeScript(
      "return document.querySelectorAll('#supportMessages > li').length")) === 2, { what: 'the staff reply' });
    await click(driver, { id: 'supportToggleClosed' });
    await waitFor(async () => (await text(driver, 'supportToggleClosed')) === 'Reopen ticket', { what: 'the closed ticket' });
    assert.equal((await emulatorControl('GET', 'support')).tickets[0].status, 'closed');
    await click(driver, { id: 'supportToggleClosed' });
    await waitFor(async () => (await text(driver, 'supportToggleClosed')) === 'Close ticket', { what: 'the reopened ticket' });
    assert.equal((await emulatorControl('GET', 'support')).tickets[0].status, 'open');
  });
});
