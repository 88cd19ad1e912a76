// The home view against the fake backend: the preparation rows fed by
// "loader:progress", the Play button through a game's start and exit, and the
// purge buttons.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import {
  PLAYER, openDashboard, signInThroughForm, startBrowser, stopBrowser, waitForPane,
} from '../support/browser.mjs';

before(startBrowser);
after(stopBrowser);

const RUNNING = 'Game running · click Stop to quit';
const READY = 'Ready · click to launch';
const PURGE_WHILE_RUNNING = 'Close the running game before purging client files.';

// Every shown row as { key, text, percent, width, done, failed }.
function rows(page) {
  return page.$$eval('[data-loader-row]', (elements) => elements.map((row) => ({
    key: row.dataset.loaderRow,
    text: row.querySelector('.loader-state').textContent,
    percent: row.querySelector('.loader-percent').textContent,
    width: row.querySelector('.progress-fill').style.width,
    done: row.classList.contains('loader-done'),
    failed: row.classList.contains('loader-failed'),
  })));
}

const waiting = (key) => ({ key, text: 'Waiting…', percent: '0%', width: '0%', done: false, failed: false });

// The Play button and caption, and whether the purge buttons are usable.
function playState(page) {
  return page.evaluate(() => {
    const button = document.getElementById('playButton');
    return {
      label: button.textContent,
      disabled: button.disabled,
      playing: button.classList.contains('playing'),
      caption: document.getElementById('playCaption').textContent,
      purgeDisabled: [...document.querySelectorAll('[data-purge]')].map((b) => b.disabled),
      purgeStatus: document.getElementById('purgeStatus').textContent,
    };
  });
}

function waitForLabel(page, label) {
  return page.waitForFunction((text) => document.getElementById('playButton').textContent === text, label);
}

function waitForPurgeStatus(page, text) {
  return page.waitForFunction((expected) => document.getElementById('purgeStatus').textContent === expected, text);
}

// A fake answer that waits until the test calls window.release[method](value)
// (or window.reject[method](message)).
function holdAnswers(methods) {
  window.release = {};
  window.reject = {};
  for (const method of methods) {
    window.talvoFake.answer(method, () => new Promise((resolve, reject) => {
      window.release[method] = resolve;
      window.reject[method] = (message) => reject(new Error(message));
    }));
  }
}

describe('preparation rows', () => {
  it('follow loader:progress per row, ignore clean-up and start again on the next sign-in', async (t) => {
    const { page, emit, callsTo, errors } = await openDashboard(t, PLAYER);
    await page.waitForFunction(() => window.talvoFake.listenerCount('loader:progress') === 1);
    assert.deepEqual(await rows(page), ['launcher', 'jre', 'client', 'cache'].map(waiting));
    assert.equal((await callsTo('RunPostLoginFlow')).length, 1);

    const events = [
      { loader: 'launcher', title: 'Launcher update', detail: 'Checking…', pct: 0, done: false },
      { loader: 'jre', title: 'Installing Java runtime', detail: 'Downloading · 27.5 MB of 48.0 MB', pct: 57.4, done: false },
      { loader: 'client', title: 'Talvo.jar', detail: '', pct: 12, done: false },
      { loader: 'cache', title: 'Game cache', detail: 'Checking local cache root', pct: 140, done: false },
      { loader: 'cleanup', title: 'Cleanup', detail: 'Nothing to do', pct: 100, done: false },
      { loader: 'cleanup', title: 'Cleanup', detail: '0 file(s) removed', pct: 100, done: true },
    ];
    for (const event of events) await emit('loader:progress', event);
    assert.deepEqual(await rows(page), [
      { key: 'launcher', text: 'Checking…', percent: '0%', width: '0%', done: false, failed: false },
      { key: 'jre', text: 'Downloading · 27.5 MB of 48.0 MB', percent: '57%', width: '57.4%', done: false, failed: false },
      { key: 'client', text: 'Talvo.jar', percent: '12%', width: '12%', done: false, failed: false },
      { key: 'cache', text: 'Checking local cache root', percent: '100%', width: '100%', done: false, failed: false },
    ]);
    assert.equal(await page.locator('.view-home').innerText().then((text) => text.includes('file(s) removed')), false);

    const finals = [
      { loader: 'launcher', title: 'Launcher update', detail: 'Up to date · v3.10', pct: 100, done: true },
      { loader: 'jre', title: 'Java runtime', detail: 'Installed · Temurin 21', pct: 100, done: true },
      { loader: 'client', title: 'Talvo.jar', detail: 'offline', pct: 100, done: true, err: 'offline' },
      { loader: 'cache', title: 'Game cache', detail: 'Client-managed · hydrates on launch', pct: 100, done: true },
    ];
    for (const event of finals) await emit('loader:progress', event);
    assert.deepEqual(await rows(page), [
      { key: 'launcher', text: 'Up to date · v3.10', percent: '100%', width: '100%', done: true, failed: false },
      { key: 'jre', text: 'Installed · Temurin 21', percent: '100%', width: '100%', done: true, failed: false },
      { key: 'client', text: 'Error — offline', percent: '100%', width: '100%', done: true, failed: true },
      { key: 'cache', text: 'Client-managed · hydrates on launch', percent: '100%', width: '100%', done: true, failed: false },
    ]);
    assert.equal(await page.getAttribute('[data-loader-row="jre"] [role="progressbar"]', 'aria-valuenow'), '100');

    // Each sign-in starts one flow and one subscription, with fresh rows.
    await page.click('#logoutButton');
    await waitForPane(page, 'login');
    await signInThroughForm(page, PLAYER);
    await page.waitForFunction(() => window.talvoFake.callsTo('RunPostLoginFlow').length === 2);
    assert.deepEqual(await rows(page), ['launcher', 'jre', 'client', 'cache'].map(waiting));
    assert.equal(await page.evaluate(() => window.talvoFake.listenerCount('loader:progress')), 1);
    assert.deepEqual(errors, []);
  });
});

describe('Play button', () => {
  it('launches, turns into Stop on game:started and back into Play on game:stopped', async (t) => {
    const { page, emit, callsTo, errors } = await openDashboard(t, PLAYER, { setup: holdAnswers, arg: ['PlayGame', 'StopGame'] });
    assert.equal(await page.getAttribute('#playCaption', 'aria-live'), 'polite');
    await page.click('#playButton');
    assert.deepEqual(await playState(page), {
      label: 'Launching…', disabled: true, playing: false, caption: 'Client version unknown',
      purgeDisabled: [true, true], purgeStatus: '',
    });
    await emit('game:started', { pid: 4242 });
    await page.evaluate(() => window.release.PlayGame(null));
    assert.deepEqual(await playState(page), {
      label: 'Stop', disabled: false, playing: true, caption: RUNNING, purgeDisabled: [true, true], purgeStatus: PURGE_WHILE_RUNNING,
    });

    await page.click('#playButton');
    assert.deepEqual(await playState(page), {
      label: 'Stopping…', disabled: true, playing: true, caption: RUNNING, purgeDisabled: [true, true], purgeStatus: PURGE_WHILE_RUNNING,
    });
    await emit('game:stopped', { exit_code: -1, error: 'ok' });
    await page.evaluate(() => window.release.StopGame(null));
    assert.deepEqual(await playState(page), {
      label: 'Play', disabled: false, playing: false, caption: READY, purgeDisabled: [false, false], purgeStatus: '',
    });
    assert.deepEqual(await callsTo('PlayGame'), [[]]);
    assert.deepEqual(await callsTo('StopGame'), [[]]);
    assert.deepEqual(errors, []);
  });

  it('shows why Play or Stop failed and stays usable', async (t) => {
    const { page } = await openDashboard(t, PLAYER, { setup: holdAnswers, arg: ['PlayGame', 'StopGame'] });
    await page.click('#playButton');
    await page.evaluate(() => window.reject.PlayGame('Talvo.jar verification failed: signed client rollback refused: v1.4.2 -> v1.4.1'));
    await waitForLabel(page, 'Play');
    assert.deepEqual(await playState(page), {
      label: 'Play', disabled: false, playing: false, caption: 'Talvo.jar verification failed: signed client rollback refused: v1.4.2 -> v1.4.1',
      purgeDisabled: [false, false], purgeStatus: '',
    });

    await page.click('#playButton');
    await page.evaluate(() => window.reject.PlayGame(''));
    await page.waitForFunction(() => document.getElementById('playCaption').textContent === 'Could not launch — check log');
    assert.equal(await page.isEnabled('#playButton'), true);

    // A Play that resolves without "game:started" asks whether the game runs.
    await page.evaluate(() => window.talvoFake.answer('IsGameRunning', true));
    await page.click('#playButton');
    await page.evaluate(() => window.release.PlayGame(null));
    await waitForLabel(page, 'Stop');
    await page.click('#playButton');
    await page.evaluate(() => window.reject.StopGame('stop game: no such process'));
    await waitForLabel(page, 'Stop');
    assert.equal(await page.locator('#playCaption').innerText(), 'stop game: no such process');
    assert.equal(await page.isEnabled('#playButton'), true);
  });

  it('follows a game that already runs when the page starts, and keeps its caption until it exits', async (t) => {
    const { page, emit } = await openDashboard(t, PLAYER, {
      clock: 'paused',
      setup: () => {
        window.talvoFake.answer('IsGameRunning', true);
        window.talvoFake.answer('GetLauncherStatus', { version: '3.10', maintenance: false, motd: '', client_version: '1.4.2', client_size: 52428800 });
      },
    });
    await waitForLabel(page, 'Stop');
    assert.deepEqual(await playState(page), {
      label: 'Stop', disabled: false, playing: true, caption: RUNNING, purgeDisabled: [true, true], purgeStatus: PURGE_WHILE_RUNNING,
    });
    await page.clock.runFor(300000); // the five-minute status refresh
    await page.waitForFunction(() => window.talvoFake.callsTo('GetLauncherStatus').length === 2);
    assert.equal(await page.locator('#playCaption').innerText(), RUNNING);
    await emit('game:stopped', { exit_code: 0, error: 'ok' });
    assert.equal(await page.locator('#playCaption').innerText(), READY);
    await page.clock.runFor(300000);
    await page.waitForFunction(() => window.talvoFake.callsTo('GetLauncherStatus').length === 3);
    await page.waitForFunction(() => document.getElementById('playCaption').textContent === 'Client v1.4.2 · 50.0 MB · ready');
  });

  it('plays and stops against the fake game state end to end', async (t) => {
    const { page } = await openDashboard(t, PLAYER);
    await page.click('#playButton');
    await waitForLabel(page, 'Stop');
    assert.equal(await page.evaluate(() => window.talvoFake.gameRunning), true);
    await page.click('#playButton');
    await waitForLabel(page, 'Play');
    assert.equal(await page.locator('#playCaption').innerText(), READY);
    assert.equal(await page.evaluate(() => window.talvoFake.gameRunning), false);
  });
});

describe('purge buttons', () => {
  it('report each outcome in the status line', async (t) => {
    const { page, callsTo } = await openDashboard(t, PLAYER, { setup: holdAnswers, arg: ['PurgeClientJar'] });
    assert.equal(await page.getAttribute('#purgeStatus', 'role'), 'status');
    await page.click('[data-purge="jar"]');
    assert.equal(await page.locator('#purgeStatus').innerText(), 'Purging Talvo.jar…');
    assert.deepEqual((await playState(page)).purgeDisabled, [true, true]);
    await page.evaluate(() => window.release.PurgeClientJar({ ok: true, path: '/home/player/Talvo/Talvo.jar', bytesFreed: 734003, filesRemoved: 1 }));
    await waitForPurgeStatus(page, 'Purged Talvo.jar: 1 file (716.8 KB).');
    assert.deepEqual((await playState(page)).purgeDisabled, [false, false]);

    const outcomes = [
      ['cache', 'PurgeClientCache', { ok: true, path: '/home/player/Talvo/game', bytesFreed: 1536, filesRemoved: 1 },
        'Purged game cache: 1 file (1.5 KB).'],
      ['cache', 'PurgeClientCache', { ok: true, path: '/home/player/Talvo/game', bytesFreed: 5905580032, filesRemoved: 4021 },
        'Purged game cache: 4021 files (5.50 GB).'],
      ['jar', 'PurgeClientJar', { ok: true, notFound: true, path: '/home/player/Talvo/Talvo.jar', bytesFreed: 0, filesRemoved: 0 },
        'Nothing to purge — Talvo.jar not present at /home/player/Talvo/Talvo.jar.'],
      ['cache', 'PurgeClientCache', { ok: true, path: '/home/player/Talvo/game', bytesFreed: 0, filesRemoved: 0 },
        'Nothing to purge — no matching files in game cache.'],
      ['cache', 'PurgeClientCache', { ok: false, path: '', bytesFreed: 0, filesRemoved: 0,
        error: 'game is running — close the client first (purge locks main_file_cache.dat on Windows)' },
      'Purge game cache failed: game is running — close the client first (purge locks main_file_cache.dat on Windows)'],
      ['jar', 'PurgeClientJar', { ok: false, path: '/home/player/Talvo/Talvo.jar', bytesFreed: 0, filesRemoved: 0 },
        'Purge Talvo.jar failed: unknown error'],
    ];
    for (const [kind, method, result, text] of outcomes) {
      await page.evaluate(([name, answer]) => window.talvoFake.answer(name, answer), [method, result]);
      await page.click(`[data-purge="${kind}"]`);
      await waitForPurgeStatus(page, text);
    }
    await page.evaluate(() => window.talvoFake.fail('PurgeClientJar', 'purge: worker stopped'));
    await page.click('[data-purge="jar"]');
    await waitForPurgeStatus(page, 'Purge Talvo.jar threw: purge: worker stopped');
    assert.equal((await callsTo('PurgeClientJar')).length, 4);
    assert.equal((await callsTo('PurgeClientCache')).length, 4);
  });

  it('says that purging needs the desktop build when the native side offers no purge', async (t) => {
    const { page, callsTo } = await openDashboard(t, PLAYER, { setup: () => window.talvoFake.unbind('PurgeClientCache') });
    await page.click('[data-purge="cache"]');
    await waitForPurgeStatus(page, 'Purging client files needs the desktop build of the launcher.');
    assert.deepEqual(await callsTo('PurgeClientCache'), []);
  });
});
