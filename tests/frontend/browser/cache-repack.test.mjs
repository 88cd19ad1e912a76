// The repack panel of the cache overview against the fake backend: the imported
// raw artwork and the newest build, a build followed every 5 seconds until it is
// verified, the import with its progress events and result, save (saved and
// cancelled), reset and delete; and the audit in both schemes at the three
// window sizes, with screenshots.
// Functions passed to the page run there.
/* global window, document, MutationObserver */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { STAFF, openDashboard, startBrowser, stopBrowser } from '../support/browser.mjs';
import { auditAtEverySize } from '../support/view-audit.mjs';

before(startBrowser);
after(stopBrowser);

const ID = '0123456789abcdef0123456789abcdef';

// A build that runs for two status polls, then completes verified.
function fakeRepack({ hostile, id, listRunning }) {
  const fake = window.talvoFake;
  let polls = 0;
  let raw = { files: 0, bytes: 0 };
  const running = (done) => ({ id, status: 'running', phase: hostile, done, total: 4, verified: false });
  const complete = { id, status: 'complete', phase: 'Complete', done: 4, total: 4, verified: true, sha256: 'a'.repeat(64),
    bytes: 3 * 1024 * 1024 + 100000, numeric_files: 12, named_files: 340, groups: 7 };
  fake.answer('CacheGetActiveSource', { id: 'vorn-live', name: 'VORN/Talvo live cache', url: 'https://api.talvo.test/data/cache', is_default: true });
  fake.answer('CacheGetStats', { item_count: 1, npc_count: 1, loc_count: 1, seq_count: 1, sprite_count: 1, interface_count: 1 });
  fake.answer('CacheGetVcsLog', { head: '', entries: [], has_more: false, next_cursor: '' });
  fake.answer('TalvoCacheRepackAction', (operation) => {
    if (operation === 'list') return { raw_import: raw, jobs: polls >= 2 ? [complete] : listRunning ? [running(1)] : [] };
    if (operation === 'start') return { id, status: 'queued', phase: 'Waiting', done: 0, total: 4, verified: false };
    if (operation === 'status') {
      polls += 1;
      return polls >= 2 ? complete : running(polls);
    }
    if (operation === 'clear-import') raw = { files: 0, bytes: 0 };
    return {};
  });
  fake.answer('TalvoImportRawSpriteFolder', () => {
    fake.emit('cache-repack:import', { done: 1, total: 2 });
    fake.emit('cache-repack:import', { done: 2, total: 2 });
    raw = { files: 2, bytes: 1572864 };
    return { files: 2, ignored: 1 };
  });
  fake.answer('TalvoSaveCacheRepack', () => `/home/staff/talvo-cache-${id}.zip`);
}

async function openPanel(t, { listRunning = false } = {}) {
  // The audit's scheme changes wait on real time; the other tests run the clock themselves.
  const opened = await openDashboard(t, STAFF, { setup: fakeRepack, arg: { hostile: '<img src=x>', id: ID, listRunning },
    clock: listRunning ? undefined : 'paused' });
  await opened.page.click('.sidebar [data-view="cache"]');
  await opened.page.waitForFunction(() => (document.getElementById('cacheRepackRaw')?.textContent ?? '') !== '');
  return opened;
}

const text = (page, id) => page.textContent(`#${id}`);
const disabled = (page) => page.$$eval('.cache-repack-actions button', (buttons) => buttons.map((b) => [b.id, b.disabled]));

describe('repack panel', () => {
  it('starts a build, polls it every five seconds and saves the verified ZIP', async (t) => {
    const { page, callsTo, errors } = await openPanel(t);
    assert.equal(await text(page, 'cacheRepackRaw'), 'Using current published PNG sprites and saved indexed-group edits.');
    assert.equal(await text(page, 'cacheRepackJob'), 'No cache build yet.');
    await page.click('#cacheRepackStart');
    await page.waitForFunction(() => document.getElementById('cacheRepackJob').textContent === 'Waiting · 0 / 4');
    assert.deepEqual(await disabled(page), [['cacheRepackStart', true], ['cacheRepackSave', true],
      ['cacheRepackImport', true], ['cacheRepackReset', true], ['cacheRepackDelete', false]]);
    assert.equal(await page.getAttribute('#cacheRepackProgress', 'aria-valuenow'), '0');

    await page.clock.runFor(4900);
    assert.equal((await callsTo('TalvoCacheRepackAction')).filter(([op]) => op === 'status').length, 0);
    await page.clock.runFor(200);
    await page.waitForFunction(() => document.getElementById('cacheRepackJob').textContent.endsWith('· 1 / 4'));
    assert.equal(await text(page, 'cacheRepackJob'), '<img src=x> · 1 / 4', 'outside text stays text');
    assert.equal(await page.getAttribute('#cacheRepackProgress', 'aria-valuenow'), '25');
    await page.clock.runFor(5000);
    await page.waitForFunction(() => document.getElementById('cacheRepackJob').textContent.startsWith('Build complete'));
    assert.equal(await text(page, 'cacheRepackJob'),
      'Build complete: 12 numeric files, 340 named files, 7 groups, 3.1 MiB. Save the build to download it.');
    assert.deepEqual(await callsTo('TalvoCacheRepackAction'), [['list', '', '{}'], ['start', '', '{}'],
      ['status', ID, '{}'], ['status', ID, '{}']]);
    await page.clock.runFor(15000);
    assert.equal((await callsTo('TalvoCacheRepackAction')).length, 4, 'no polling once complete');
    assert.equal(await page.isVisible('#cacheRepackProgress'), false);

    await page.click('#cacheRepackSave');
    await page.waitForFunction(() => document.getElementById('cacheRepackStatus').textContent.startsWith('Full cache'));
    assert.equal(await text(page, 'cacheRepackStatus'), `Full cache build saved: /home/staff/talvo-cache-${ID}.zip`);
    await page.evaluate(() => window.talvoFake.answer('TalvoSaveCacheRepack', ''));
    await page.click('#cacheRepackSave');
    await page.waitForFunction(() => document.getElementById('cacheRepackStatus').textContent.startsWith('Save canceled'));
    assert.deepEqual(await callsTo('TalvoSaveCacheRepack'), [[ID], [ID]]);
    assert.deepEqual(errors, []);
  });

  it('imports a folder with progress, then resets the imports and deletes the build', async (t) => {
    const { page, callsTo } = await openPanel(t);
    const seen = [];
    await page.exposeFunction('sawStatus', (value) => seen.push(value));
    await page.evaluate(() => new MutationObserver(() => window.sawStatus(document.getElementById('cacheRepackStatus').textContent))
      .observe(document.getElementById('cacheRepackStatus'), { childList: true, characterData: true, subtree: true }));
    await page.click('#cacheRepackImport');
    await page.waitForFunction(() => document.getElementById('cacheRepackStatus').textContent.startsWith('Imported'));
    assert.equal(await text(page, 'cacheRepackStatus'), 'Imported 2 raw sprite files. Skipped 1 other file.');
    assert.ok(seen.includes('Importing raw sprites · 2 / 2'), seen.join(' | '));
    assert.equal(await text(page, 'cacheRepackRaw'), '2 imported raw sprite files · 1.5 MiB');

    await page.click('#cacheRepackReset');
    await page.waitForFunction(() => document.getElementById('cacheRepackStatus').textContent === 'Raw imports reset.');
    assert.equal(await text(page, 'cacheRepackRaw'), 'Using current published PNG sprites and saved indexed-group edits.');
    assert.deepEqual((await callsTo('TalvoCacheRepackAction')).map(([op]) => op), ['list', 'list', 'clear-import', 'list']);

    await page.evaluate(() => window.talvoFake.answer('TalvoCacheRepackAction', (op) => (op === 'list'
      ? { raw_import: null, jobs: [{ id: '0123456789abcdef0123456789abcdef', status: 'failed', error: '' }] } : {})));
    await page.click('#cacheRepackReset');
    await page.waitForFunction(() => document.getElementById('cacheRepackJob').textContent.startsWith('Cache build failed'));
    assert.equal(await page.isDisabled('#cacheRepackSave'), true);
    await page.click('#cacheRepackDelete');
    await page.waitForFunction(() => document.getElementById('cacheRepackStatus').textContent === 'Build deleted.');
    assert.deepEqual((await callsTo('TalvoCacheRepackAction')).at(-2), ['delete', ID, '{}']);
  });

  it('finds nothing serious in either scheme and fits all three window sizes', async (t) => {
    const { page, screenshot } = await openPanel(t, { listRunning: true });
    await page.waitForFunction(() => document.getElementById('cacheRepackJob').textContent.endsWith('· 1 / 4'));
    await page.locator('.cache-repack-card').scrollIntoViewIfNeeded();
    await page.mouse.move(0, 0);
    const findings = await auditAtEverySize(page, screenshot, {
      view: 'cache', name: 'cache-repack', boxes: '.card, .cache-repack-actions, .cache-repack-job',
    });
    assert.deepEqual(findings, []);
  });
});
