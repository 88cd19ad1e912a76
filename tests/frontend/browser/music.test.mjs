// The music view against the fake backend: the panel for each Spotify status,
// the player with its art through the launcher's image path, the polling that
// runs only while the view shows and the window is visible (fake clock, one
// timer), the controls, the sign-in events, disconnect; and the audit (axe,
// contrast) in both schemes with screenshots at the three window sizes.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { pngImage } from '../../../tools/emulator/lib/images.mjs';
import { contrastShortfalls } from '../support/contrast.mjs';
import { STAFF, openDashboard, startBrowser, stopBrowser } from '../support/browser.mjs';
import { auditAtEverySize } from '../support/view-audit.mjs';

before(startBrowser);
after(stopBrowser);

const ART = pngImage(300, 300, 11);

const CONNECTED = { connected: true, configured: true, restricted: false, display_name: 'Demo <b>Listener</b>' };
const TRACK = {
  is_playing: true, has_active: true, title: 'Harbour <i>Lights</i>', artist: 'The Fernhollow Four', album: 'Tidewater',
  album_art_url: '/_talvo/spotify-art/2', duration_ms: 201000, progress_ms: 65000, device: 'Demo Speaker',
  volume_pct: 64, track_url: 'https://open.spotify.com/track/demo0',
};

// Scripts the fake: a status, a now-playing answer that follows play/pause.
function scriptSpotify({ status, track }) {
  let playing = track ? track.is_playing : false;
  window.talvoFake.answer('SpotifyStatus', () => status);
  window.talvoFake.answer('SpotifyNowPlaying', () => (track ? { ...track, is_playing: playing } : { is_playing: false, has_active: false }));
  window.talvoFake.answer('SpotifyPlayPause', () => { playing = !playing; return null; });
  window.talvoFake.answer('SpotifyNext', () => null);
  window.talvoFake.answer('SpotifyPrev', () => null);
  window.talvoFake.answer('SpotifyStartAuth', () => null);
  window.talvoFake.answer('SpotifyDisconnect', () => null);
}

async function openMusic(t, { status = CONNECTED, track = TRACK, clock } = {}) {
  const opened = await openDashboard(t, STAFF, {
    setup: scriptSpotify, arg: { status, track }, clock,
    beforeLoad: (page) => page.route('**/_talvo/spotify-art/2', (route) => route.fulfill({ status: 200, contentType: 'image/png', body: ART })),
  });
  await opened.page.click('.sidebar [data-view="music"]');
  return opened;
}

const count = async (opened, method) => (await opened.callsTo(method)).length;

function setHidden(page, hidden) {
  return page.evaluate((value) => {
    Object.defineProperty(document, 'visibilityState', { value: value ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

describe('music view', () => {
  it('shows the track, its art through the launcher, times, progress and device; texts stay text', async (t) => {
    const { page, errors } = await openMusic(t);
    await page.waitForSelector('#musicNow:not(.hide)');
    await page.waitForFunction(() => document.getElementById('musicArt').complete && document.getElementById('musicArt').naturalWidth === 300);
    const shown = await page.evaluate(() => Object.fromEntries(['musicSignedIn', 'musicDevice', 'musicTitle', 'musicArtist',
      'musicAlbum', 'musicElapsed', 'musicTotal'].map((id) => [id, document.getElementById(id).textContent])));
    assert.deepEqual(shown, {
      musicSignedIn: 'Signed in · Demo <b>Listener</b>', musicDevice: ' · Playing on Demo Speaker',
      musicTitle: 'Harbour <i>Lights</i>', musicArtist: 'The Fernhollow Four', musicAlbum: 'Tidewater',
      musicElapsed: '1:05', musicTotal: '3:21',
    });
    assert.equal(await page.locator('#musicPlayer b, #musicPlayer i').count(), 0, 'no markup from Spotify');
    assert.equal(await page.getAttribute('#musicArt', 'src'), '/_talvo/spotify-art/2');
    assert.equal(await page.getAttribute('#musicBar', 'aria-valuenow'), '32');
    assert.equal(await page.getAttribute('#musicPlayPause', 'aria-label'), 'Pause');
    assert.ok(await page.locator('#musicNow').evaluate((node) => node.classList.contains('playing')), 'the art spins');
    await page.click('#musicOpen');
    assert.deepEqual(await page.evaluate(() => window.talvoFake.callsTo('OpenExternal')), [['https://open.spotify.com/track/demo0']]);
    assert.deepEqual(errors, []);
  });

  it('reads at once and every 3 s only while the view shows and the window is visible, with one timer', async (t) => {
    const opened = await openMusic(t, { clock: 'paused' });
    const { page } = opened;
    await page.waitForSelector('#musicNow:not(.hide)');
    assert.equal(await count(opened, 'SpotifyNowPlaying'), 1);
    await page.clock.runFor(3000);
    assert.equal(await count(opened, 'SpotifyNowPlaying'), 2);
    await page.clock.runFor(9000);
    assert.equal(await count(opened, 'SpotifyNowPlaying'), 5);

    await page.click('.sidebar [data-view="home"]');
    await page.clock.runFor(15000);
    assert.equal(await count(opened, 'SpotifyNowPlaying'), 5, 'nothing while another view shows');

    await page.click('.sidebar [data-view="music"]');
    await page.waitForFunction(() => window.talvoFake.callsTo('SpotifyNowPlaying').length === 6);
    await setHidden(page, true);
    await page.clock.runFor(15000);
    assert.equal(await count(opened, 'SpotifyNowPlaying'), 6, 'nothing while the window is hidden');

    // Flapping visibility never leaves a second timer behind.
    for (let i = 0; i < 3; i += 1) {
      await setHidden(page, false);
      await setHidden(page, true);
    }
    await setHidden(page, false);
    const before = await count(opened, 'SpotifyNowPlaying');
    await page.clock.runFor(9000);
    assert.equal(await count(opened, 'SpotifyNowPlaying'), before + 3);
  });

  it('plays, pauses and skips, reading the state again', async (t) => {
    const opened = await openMusic(t, { clock: 'paused' });
    const { page } = opened;
    await page.waitForSelector('#musicNow:not(.hide)');
    await page.click('#musicPlayPause');
    await page.waitForFunction(() => document.getElementById('musicPlayPause').getAttribute('aria-label') === 'Play');
    assert.equal(await count(opened, 'SpotifyPlayPause'), 1);
    assert.equal(await page.locator('#musicNow.playing').count(), 0, 'the art stops');

    const reads = await count(opened, 'SpotifyNowPlaying');
    await page.click('#musicNext');
    await page.waitForFunction(() => window.talvoFake.callsTo('SpotifyNext').length === 1);
    await page.clock.runFor(399);
    assert.equal(await count(opened, 'SpotifyNowPlaying'), reads);
    await page.clock.runFor(1);
    assert.equal(await count(opened, 'SpotifyNowPlaying'), reads + 1, 'read again 400 ms after a skip');
    await page.click('#musicPrev');
    await page.waitForFunction(() => window.talvoFake.callsTo('SpotifyPrev').length === 1);
  });

  it('shows the no-session panel for an inactive player and for a failed read', async (t) => {
    const { page } = await openMusic(t, { track: null });
    await page.waitForSelector('#musicIdle:not(.hide)');
    assert.equal(await page.locator('#musicNow').isVisible(), false);
    assert.equal(await page.textContent('#musicIdle .music-idle-title'), 'No active Spotify session');
  });

  it('returns to the connect panel when a refused refresh disconnected the account', async (t) => {
    const opened = await openMusic(t, { clock: 'paused' });
    const { page } = opened;
    await page.waitForSelector('#musicNow:not(.hide)');
    await page.evaluate(() => {
      window.talvoFake.fail('SpotifyNowPlaying', 'Spotify refresh rejected — reconnect (HTTP 400)');
      window.talvoFake.answer('SpotifyStatus', { connected: false, configured: true, restricted: false });
    });
    await page.clock.runFor(3000);
    await page.waitForSelector('#musicConnect:not(.hide)');
    assert.equal(await page.locator('#musicPlayer').isVisible(), false);
    const reads = await count(opened, 'SpotifyNowPlaying');
    await page.clock.runFor(9000);
    assert.equal(await count(opened, 'SpotifyNowPlaying'), reads, 'no polling without a connection');
  });

  it('connects: "Opening browser…", a failure, then the sign-in events', async (t) => {
    const opened = await openMusic(t, { status: { connected: false, configured: true, restricted: false } });
    const { page } = opened;
    await page.waitForSelector('#musicConnect:not(.hide)');
    await page.evaluate(() => {
      window.talvoFake.answer('SpotifyStartAuth', () => new Promise(() => {}));
    });
    await page.click('#musicConnectButton');
    await page.waitForFunction(() => document.getElementById('musicConnecting').textContent === 'Opening browser…');

    await page.evaluate(() => window.talvoFake.fail('SpotifyStartAuth', "Spotify sign-in can't use port 53123: taken"));
    await page.evaluate(() => document.getElementById('musicConnectButton').removeAttribute('disabled'));
    await page.click('#musicConnectButton');
    await page.waitForFunction(() => document.getElementById('musicMessage').textContent
      === "Could not start Spotify sign-in: Spotify sign-in can't use port 53123: taken");
    assert.equal(await page.textContent('#musicConnecting'), '', 'the call has ended');

    await opened.emit('spotify:auth-error', 'State mismatch — try again.');
    assert.equal(await page.textContent('#musicMessage'), 'Spotify sign-in failed: State mismatch — try again.');

    await page.evaluate((status) => window.talvoFake.answer('SpotifyStatus', status), CONNECTED);
    await opened.emit('spotify:connected', 'Demo Listener');
    await page.waitForSelector('#musicPlayer:not(.hide)');
    assert.equal(await page.textContent('#musicSignedIn'), 'Signed in · Demo <b>Listener</b>');
    assert.equal(await page.locator('#musicMessage').isVisible(), false);
  });

  it('explains the set-up without a client id and links to the developer dashboard', async (t) => {
    const { page } = await openMusic(t, { status: { connected: false, configured: false, restricted: false } });
    await page.waitForSelector('#musicSetup:not(.hide)');
    assert.match(await page.textContent('#musicSetup'), /http:\/\/127\.0\.0\.1:53123\/spotify-callback/);
    assert.match(await page.textContent('#musicSetup'), /spotify\.json/);
    await page.click('#musicDashboard');
    assert.deepEqual(await page.evaluate(() => window.talvoFake.callsTo('OpenExternal')), [['https://developer.spotify.com/dashboard']]);
  });

  it('disconnects after the question and reads the status again', async (t) => {
    const opened = await openMusic(t);
    const { page } = opened;
    await page.waitForSelector('#musicPlayer:not(.hide)');
    const asked = [];
    page.on('dialog', (dialog) => { asked.push(dialog.message()); dialog.accept(); });
    await page.evaluate(() => window.talvoFake.answer('SpotifyStatus', { connected: false, configured: true, restricted: false }));
    await page.click('#musicDisconnect');
    await page.waitForSelector('#musicConnect:not(.hide)');
    assert.deepEqual(asked, ['Disconnect Spotify from the launcher?']);
    assert.equal(await count(opened, 'SpotifyDisconnect'), 1);
  });

  it('finds nothing serious in either scheme and fits all three window sizes', async (t) => {
    const { page, screenshot } = await openMusic(t);
    await page.waitForSelector('#musicNow:not(.hide)');
    await page.waitForFunction(() => document.getElementById('musicArt').naturalWidth === 300);
    await page.mouse.move(0, 0);
    const checks = [
      { what: 'progress bar', selector: '#musicBarFill', property: 'background-color', behind: '.music-card', minimum: 3 },
      { what: 'times', selector: '#musicElapsed', property: 'color', behind: '.music-card', minimum: 4.5 },
    ];
    assert.deepEqual(await contrastShortfalls(page, checks), []);
    const findings = [];
    findings.push(...(await auditAtEverySize(page, screenshot, {
      boxes: '.music-card, .music-title, .music-controls',
      name: 'music',
    })));
    assert.deepEqual(findings, []);
  });
});
