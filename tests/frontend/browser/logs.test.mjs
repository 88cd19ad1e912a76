// The log viewer against the fake backend: the combined, client, launcher
// and crash panes fed by a growing log kept in the page, partial lines,
// filters, pause and clear, copy, export and upload, the gated server pane;
// and the audit (axe, contrast) in both schemes with screenshots at the three
// window sizes.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { STAFF, openDashboard, startBrowser, stopBrowser } from '../support/browser.mjs';
import { contrastShortfalls } from '../support/contrast.mjs';
import { auditAtEverySize } from '../support/view-audit.mjs';

before(startBrowser);
after(stopBrowser);


// Two growing files in the page, read with the delta rules the native side
// uses (a caller behind or past the end gets the whole file), the crash
// files, and a clipboard that records what it was given.
function fakeLogs() {
  const logs = { client: '', launcher: '' };
  window.logFiles = logs;
  window.copied = [];
  Object.defineProperty(navigator, 'clipboard', {
    value: { writeText: async (text) => { window.copied.push(text); } },
    configurable: true,
  });
  const delta = (path, text, source, offset) => {
    if (text === '') return { path: '', source: '', content: '', size: 0, modified_at: '', from_offset: 0, to_offset: 0, full_reset: false };
    const bytes = new TextEncoder().encode(text);
    const full = offset <= 0 || offset > bytes.length;
    const from = full ? 0 : offset;
    return {
      path, source, content: new TextDecoder().decode(bytes.slice(from)), size: bytes.length,
      modified_at: '2026-12-16T10:00:00Z', from_offset: from, to_offset: bytes.length, full_reset: full,
    };
  };
  const fake = window.talvoFake;
  fake.answer('GetClientLogDelta', (path, offset) => delta('/home/p/Talvo/logs/session-latest.txt', logs.client, 'session-latest.txt', offset));
  fake.answer('GetLauncherLogDelta', (offset) => delta('/home/p/Talvo/launcher.log', logs.launcher, 'launcher.log', offset));
  fake.answer('GetClientLogFull', () => ({ ...delta('/c', logs.client, 'session-latest.txt', 0), full_reset: false }));
  fake.answer('GetLauncherLogFull', () => ({ ...delta('/l', logs.launcher, 'launcher.log', 0), full_reset: false }));
  window.crashFiles = [];
  fake.answer('ListCrashLogs', () => window.crashFiles);
  fake.answer('GetCrashLog', (path) => {
    const file = window.crashFiles.find((entry) => entry.path === path);
    if (!file) throw new Error(`crash log not in allowlist: ${path}`);
    return { ...file, content: file.content, truncated: file.size > 1048576 };
  });
  fake.answer('SaveLogTail', () => '/home/p/talvo-client-logs.txt');
  fake.answer('UploadClientLog', () => 'https://talvo.test/logs/0123456789abcdef');
}

async function openLogs(t, { user = STAFF } = {}) {
  const opened = await openDashboard(t, user, { setup: fakeLogs });
  await opened.page.click('.sidebar [data-view="client-logs"]');
  await opened.page.waitForSelector('#logsList');
  return opened;
}

const append = (page, file, text) => page.evaluate(([name, more]) => { window.logFiles[name] += more; }, [file, text]);
const rows = (page) => page.$$eval('#logsList .logs-row:not([hidden])', (items) => items
  .sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))
  .map((row) => `${row.dataset.src}|${[...row.children].map((c) => c.textContent).join('|')}`));
const waitForStatus = (page, text) => page.waitForFunction((expected) => document.getElementById('logsStatus').textContent === expected, text);

describe('log viewer panes', () => {
  it('streams both logs into the combined pane, holding a partial line until its end arrives', async (t) => {
    const { page, errors } = await openLogs(t);
    await append(page, 'client', '2026-12-16T10:00:01Z [render] WARN slow frame\nhalf a li');
    await append(page, 'launcher', '2026-12-16T10:00:02Z launcher ready\n');
    await waitForStatus(page, 'Streaming · 2 lines');
    assert.deepEqual(await rows(page), [
      'session-latest.txt|[10:00:01]|WARN|session-latest.txt|2026-12-16T10:00:01Z [render] WARN slow frame',
      'launcher.log|[10:00:02]|INFO|launcher.log|2026-12-16T10:00:02Z launcher ready',
    ]);
    await append(page, 'client', 'ne\n<b data-evil="1">bold</b> java.io.IOException\n');
    await waitForStatus(page, 'Streaming · 4 lines');
    const shown = await rows(page);
    assert.equal(shown[2], 'session-latest.txt||INFO|session-latest.txt|half a line');
    assert.equal(shown[3], 'session-latest.txt||ERROR|session-latest.txt|<b data-evil="1">bold</b> java.io.IOException');
    assert.equal(await page.locator('[data-evil]').count(), 0, 'log text became markup');

    // Level and text filters; "[" is not an expression, so it is literal text.
    await page.selectOption('#logsLevel', '3');
    await waitForStatus(page, 'Streaming · 2 of 4 lines (filtered)');
    await page.selectOption('#logsLevel', '0');
    await page.fill('#logsFilter', '[');
    await waitForStatus(page, 'Streaming · 1 of 4 lines (filtered)');
    await page.fill('#logsFilter', 'launcher|frame');
    await waitForStatus(page, 'Streaming · 2 of 4 lines (filtered)');
    await page.fill('#logsFilter', '');

    // Paused, nothing arrives; Clear drops what the next poll brings.
    await page.click('#logsPause');
    assert.equal(await page.textContent('#logsPause'), 'Resume');
    await append(page, 'launcher', 'while paused\n');
    await waitForStatus(page, 'Paused · 4 lines');
    await page.click('#logsPause');
    await page.click('#logsClear');
    await waitForStatus(page, 'Streaming · 0 lines');
    await append(page, 'client', 'after clear\n');
    await waitForStatus(page, 'Streaming · 1 lines');
    assert.deepEqual((await rows(page)).map((row) => row.split('|').at(-1)), ['after clear']);
    assert.deepEqual(errors, []);
  });

  it('follows the client and launcher logs in their own panes and says when there is none', async (t) => {
    const { page } = await openLogs(t);
    await page.click('#logsTab-client');
    await page.waitForFunction(() => document.getElementById('logsTitle').textContent === 'Client log · waiting for game');
    await append(page, 'client', 'one\ntwo\n');
    await page.waitForFunction(() => document.getElementById('logsTitle').textContent === 'session-latest.txt · 8 B on disk');
    await waitForStatus(page, 'Streaming · 2 lines');
    await page.click('#logsTab-launcher');
    await page.waitForFunction(() => document.getElementById('logsTitle').textContent === 'Launcher log · waiting for activity');
    assert.equal(await page.isVisible('#logsUpload'), false, 'upload is for the client log');
    await page.evaluate(() => window.talvoFake.fail('GetLauncherLogDelta', 'could not read launcher log: denied'));
    await waitForStatus(page, 'Unavailable · could not read launcher log: denied');
  });

  it('lists crash files with a badge, opens the newest and marks a truncated one', async (t) => {
    const { page } = await openLogs(t);
    await page.evaluate(() => {
      window.crashFiles = [{ path: '/r/logs/session-previous.txt', name: 'session-previous.txt', pid: 0, size: 10, modified_at: '2026-12-16T09:00:00Z', kind: 'session_previous', content: 'prev\n' }];
    });
    await page.click('#logsTab-crash');
    await page.waitForFunction(() => document.getElementById('logsTitle').textContent === 'session-previous.txt · 2026-12-16 09:00:00');
    assert.equal(await page.isVisible('#logsCrashBadge'), false, 'a previous session is no crash');
    await page.evaluate(() => {
      window.crashFiles.unshift({
        path: '/r/hs_err_pid42.log', name: 'hs_err_pid42.log', pid: 42, size: 3 * 1048576, modified_at: '2026-12-16T10:30:00.5Z', kind: 'hs_err',
        content: '# A fatal error has been detected\n# SIGSEGV\n',
      });
    });
    await page.waitForFunction(() => document.getElementById('logsCrashBadge').textContent === '1');
    await page.selectOption('#logsCrashSelect', '/r/hs_err_pid42.log');
    await page.waitForFunction(() => document.getElementById('logsTitle').textContent === 'hs_err_pid42.log (truncated to 1 MB) · 2026-12-16 10:30:00');
    await waitForStatus(page, 'Loaded · 2 lines');
    assert.deepEqual(await page.$$eval('#logsCrashSelect option', (options) => options.map((o) => o.textContent)), [
      'hs_err_pid42.log [hs_err] · pid 42 · 3072 KB · 2026-12-16 10:30:00',
      'session-previous.txt [session-prev] · 1 KB · 2026-12-16 09:00:00',
    ]);
  });

  it('copies, exports the filtered lines and puts the upload link on the clipboard', async (t) => {
    const { page, callsTo } = await openLogs(t);
    await append(page, 'client', '2026-12-16T10:00:01Z [net] WARN lost\nplain\n');
    await waitForStatus(page, 'Streaming · 2 lines');
    await page.selectOption('#logsLevel', '3');
    await page.click('#logsExport');
    await page.waitForFunction(() => document.getElementById('logsExport').textContent === 'Saved to /home/p/talvo-client-logs.txt');
    assert.deepEqual(await callsTo('SaveLogTail'), [['[10:00:01] WARN  session-latest.txt — 2026-12-16T10:00:01Z [net] WARN lost\n']]);
    await page.click('#logsUpload');
    await page.waitForFunction(() => document.getElementById('logsUpload').textContent === 'Link copied!');
    await page.click('#logsTab-client');
    await page.click('#logsCopy');
    await page.waitForFunction(() => document.getElementById('logsCopy').textContent.startsWith('Copied'));
    assert.equal(await page.textContent('#logsCopy'), 'Copied · 2 lines · 43 B');
    assert.deepEqual(await page.evaluate(() => window.copied), [
      'https://talvo.test/logs/0123456789abcdef',
      '2026-12-16T10:00:01Z [net] WARN lost\nplain\n',
    ]);
  });

  it('shows the server tab only with its permission, and says when the source is unavailable', async (t) => {
    const { page } = await openLogs(t);
    assert.equal(await page.isVisible('#logsTab-server'), false);
    const opened = await openLogs(t, { user: { ...STAFF, permissions: [...STAFF.permissions, 'view server logs'] } });
    await opened.page.click('#logsTab-server');
    await opened.page.waitForFunction(() => document.getElementById('logsTitle').textContent === 'Game server · unavailable');
    await opened.page.selectOption('#logsServerSelect', 'login');
    await opened.page.waitForFunction(() => document.getElementById('logsTitle').textContent === 'Login server · unavailable');
    assert.match(await opened.page.textContent('#logsStatus'), /^Unavailable · /);
  });
});

describe('log viewer quality', () => {
  it('finds nothing serious in either scheme and fits all three window sizes', async (t) => {
    const { page, screenshot } = await openLogs(t);
    await append(page, 'client', Array.from({ length: 60 }, (_, i) => `2026-12-16T10:00:${String(i % 60).padStart(2, '0')}Z [render] ${['INFO', 'WARN', 'ERROR', 'DEBUG'][i % 4]} line ${i}`).join('\n') + '\n');
    await waitForStatus(page, 'Streaming · 60 lines');
    await page.mouse.move(0, 0);
    const findings = [];
    const checks = [
      { what: 'error level', selector: '#logsList .log-lvl-error', property: 'color', behind: '#logsList', minimum: 4.5 },
      { what: 'warn level', selector: '#logsList .log-lvl-warn', property: 'color', behind: '#logsList', minimum: 4.5 },
      { what: 'info level', selector: '#logsList .log-lvl-info', property: 'color', behind: '#logsList', minimum: 4.5 },
      { what: 'debug level', selector: '#logsList .log-lvl-dbg', property: 'color', behind: '#logsList', minimum: 4.5 },
      { what: 'filter border', selector: '#logsFilter', property: 'borderTopColor', behind: '.logs-card', minimum: 3 },
    ];
    findings.push(...(await auditAtEverySize(page, screenshot, {
      view: 'client-logs',
      boxes: '.logs-card, .logs-toolbar, .logs-actions, .logs-tabs',
      name: 'logs',
    })));
    findings.push(...(await contrastShortfalls(page, checks)));
    assert.deepEqual(findings, []);
  });
});
