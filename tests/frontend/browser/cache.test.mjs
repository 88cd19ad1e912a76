// The cache overview against the fake backend: the source and its six counts
// (unreadable and failed counts marked), the history with "Load older
// commits" joining pages without repeats, Revert offered only for single-file
// edits and confirmed first; and the audit (axe, contrast) in both schemes at
// the three window sizes, with screenshots.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { STAFF, openDashboard, startBrowser, stopBrowser } from '../support/browser.mjs';
import { auditAtEverySize } from '../support/view-audit.mjs';

before(startBrowser);
after(stopBrowser);

const HOSTILE = '<img src=x data-evil="1">';

// The fake's overview: counts with one the services couldn't read, and two
// history pages that overlap by one commit.
function fakeStudio({ hostile }) {
  const commit = (sha, subject, files, extra = {}) => ({
    sha, short_sha: sha.slice(0, 7), author_name: 'Demo Staff', author_email: 'staff@talvo.test',
    when: '2026-01-03T10:00:00Z', subject, files, file_count: files.length, files_truncated: false, revertable: true, ...extra,
  });
  const pages = {
    '': { head: 'aaa1111', has_more: true, next_cursor: 'bbb2222', entries: [
      commit('aaa1111', hostile, ['items/4151.toml']),
      commit('bbb2222', 'Two files at once', ['locs/1.toml', 'locs/3.toml']),
    ] },
    bbb2222: { head: 'aaa1111', has_more: false, next_cursor: '', entries: [
      commit('bbb2222', 'Two files at once', ['locs/1.toml', 'locs/3.toml']),
      commit('ccc3333', 'initial: import the live cache', ['items/0.toml']),
      commit('ddd4444', 'Not revertable', ['seqs/808.toml'], { revertable: false }),
    ] },
  };
  window.talvoFake.answer('CacheGetActiveSource', {
    id: 'vorn-live', name: 'VORN/Talvo live cache', url: 'https://api.talvo.test/data/cache', is_default: true,
  });
  window.talvoFake.answer('CacheGetStats', {
    item_count: 4321, npc_count: 3, loc_count: -1, seq_count: 2, sprite_count: 7, interface_count: 0,
  });
  window.talvoFake.answer('CacheGetVcsLog', (path, limit, cursor) => pages[cursor]);
  window.talvoFake.answer('CacheRevertFile', () => ({ ok: true, head: 'eee5555' }));
}

async function openCache(t, { setup = fakeStudio, confirm = true } = {}) {
  const opened = await openDashboard(t, STAFF, { setup, arg: { hostile: HOSTILE } });
  const { page } = opened;
  opened.prompts = [];
  page.on('dialog', (dialog) => {
    opened.prompts.push(dialog.message());
    return confirm ? dialog.accept() : dialog.dismiss();
  });
  await page.click('.sidebar [data-view="cache"]');
  await page.waitForSelector('#cacheHistory > li, #cacheHistoryStatus:not(:empty)');
  return opened;
}

const counts = (page) => page.$$eval('.cache-count', (items) => items.map((item) => [
  item.querySelector('dt').textContent, item.querySelector('dd').textContent]));
const commits = (page) => page.$$eval('#cacheHistory > li', (items) => items.map((item) => [
  item.dataset.sha, item.querySelector('.cache-commit-subject').textContent, item.querySelector('.cache-revert') !== null]));

describe('cache overview', () => {
  it('shows the source, the counts and the history pages without repeats', async (t) => {
    const { page, callsTo, errors } = await openCache(t);
    await page.waitForFunction(() => document.getElementById('cacheCount-item_count').textContent !== '…');
    assert.equal(await page.textContent('#cacheSourceName'), 'VORN/Talvo live cache · APK + JAR');
    assert.equal(await page.textContent('#cacheSourceUrl'), 'https://api.talvo.test/data/cache');
    assert.deepEqual(await counts(page), [['Items', '4,321'], ['NPCs', '3'], ['Objects', '—'], ['Sequences', '2'],
      ['Sprite groups', '7'], ['Interfaces', '0']]);
    assert.deepEqual(await commits(page), [['aaa1111', HOSTILE, true], ['bbb2222', 'Two files at once', false]]);
    assert.equal(await page.locator('#cacheHistory img').count(), 0, 'outside text stays text');

    await page.click('#cacheHistoryMore');
    await page.waitForFunction(() => document.querySelectorAll('#cacheHistory > li').length === 4);
    assert.deepEqual((await commits(page)).map(([sha, , revert]) => [sha, revert]),
      [['aaa1111', true], ['bbb2222', false], ['ccc3333', false], ['ddd4444', false]]);
    assert.equal(await page.locator('#cacheHistoryMore').isVisible(), false);
    assert.deepEqual(await callsTo('CacheGetVcsLog'), [['', 30, ''], ['', 30, 'bbb2222']]);
    assert.deepEqual(errors, []);
  });

  it('reverts after confirmation and reloads the history; a refusal shows its error', async (t) => {
    const { page, callsTo, prompts } = await openCache(t);
    await page.click('#cacheHistory .cache-revert');
    await page.waitForFunction(() => document.getElementById('cacheHistoryStatus').textContent === 'Reverted items/4151.toml.');
    assert.deepEqual(prompts, ['Revert items/4151.toml to its state before this edit?']);
    assert.deepEqual(await callsTo('CacheRevertFile'), [['aaa1111', 'items/4151.toml']]);
    assert.equal((await callsTo('CacheGetVcsLog')).length, 2, 'history read again from the start');

    await page.evaluate(() => window.talvoFake.answer('CacheRevertFile', { ok: false, head: 'x', error: 'no earlier state' }));
    await page.click('#cacheHistory .cache-revert');
    await page.waitForFunction(() => document.getElementById('cacheHistoryStatus').textContent === 'no earlier state');
    assert.equal((await callsTo('CacheGetVcsLog')).length, 2);
  });

  it('asks nothing of the services when the revert is not confirmed, and marks failed counts', async (t) => {
    const { page, callsTo, prompts } = await openCache(t, { confirm: false });
    await page.click('#cacheHistory .cache-revert');
    await page.waitForFunction(() => window.talvoFake.callsTo('CacheGetVcsLog').length === 1);
    assert.equal(prompts.length, 1);
    assert.deepEqual(await callsTo('CacheRevertFile'), []);

    await page.evaluate(() => window.talvoFake.answer('CacheGetStats', () => Promise.reject(new Error('HTTP 503'))));
    await page.click('#cacheRefresh');
    await page.waitForFunction(() => document.getElementById('cacheCount-item_count').textContent === '?');
    assert.deepEqual((await counts(page)).map(([, text]) => text), ['?', '?', '?', '?', '?', '?']);
    assert.equal((await callsTo('CacheGetStats')).length, 2);
  });

  it('finds nothing serious in either scheme and fits all three window sizes', async (t) => {
    const { page, screenshot } = await openCache(t);
    await page.click('#cacheHistoryMore');
    await page.waitForFunction(() => document.querySelectorAll('#cacheHistory > li').length === 4);
    await page.mouse.move(0, 0);
    const findings = [];
    findings.push(...(await auditAtEverySize(page, screenshot, {
      view: 'cache',
      boxes: '.card, .cache-commit, .cache-count',
    })));
    assert.deepEqual(findings, []);
  });
});
