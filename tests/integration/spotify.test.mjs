// The Spotify connection end to end: talvo-invoke against the services
// emulator, the stand-in browser as the user's browser, the real Secret
// Service (runs inside keyring-session.sh) and the real loopback port 53123
// (CTest runs these one at a time with everything else that takes it).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { readFile, writeFile } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import { beforeEach, describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { invoke, invokeUntil, makeHome } from '../support/launcher-tools.mjs';
import {
  PLAYER_LOGIN, STAFF_LOGIN, browserLog, clearSpotifySecret, configureSpotify, standInBrowserEnv, storedSpotifySecret,
} from '../support/spotify.mjs';
import { browse } from '../../tools/stand-in-browser/stand-in-browser.mjs';

const keyring = process.env.TALVO_KEYRING_TEST === '1';
const signInEnded = (lines) => lines.some((l) => l.event === 'spotify:connected' || l.event === 'spotify:auth-error');

async function spotifyHome(t) {
  const home = await makeHome(t);
  await configureSpotify(home);
  return { home, log: path.join(home, 'browser.log') };
}

function byMethod(lines) {
  return Object.fromEntries(lines.filter((l) => l.method).map((l) => [l.method, l]));
}

// The browser writes its line once it has the whole page, just after the event.
const browserDone = (log) => readFileSync(log, { encoding: 'utf8', flag: 'a+' }).includes('\n');

// Signs the staff user in and connects Spotify through the stand-in browser.
async function connect(home, log) {
  const { lines } = await invokeUntil(home, ['Login', JSON.stringify(STAFF_LOGIN), 'SpotifyStartAuth', '--wait', '60'],
    (seen) => signInEnded(seen) && browserDone(log), { env: standInBrowserEnv(log) });
  return lines;
}

async function calls(home, ...args) {
  const { code, lines } = await invoke(home, args);
  assert.equal(code, 0);
  return lines;
}

describe('Spotify connection', { skip: !keyring && 'needs keyring-session.sh' }, () => {
  beforeEach(async () => {
    await emulatorControl('POST', 'reset');
    await clearSpotifySecret();
  });

  it('connects through the browser and keeps the tokens only in the credential item', async (t) => {
    const { home, log } = await spotifyHome(t);
    const lines = await connect(home, log);
    assert.deepEqual(byMethod(lines).SpotifyStartAuth, { method: 'SpotifyStartAuth', result: null });
    assert.deepEqual(lines.filter((l) => l.event?.startsWith('spotify:')),
      [{ event: 'spotify:connected', payload: 'Demo Listener' }]);
    const [visit] = await browserLog(log);
    assert.equal(visit.title, 'Talvo · Spotify · connected');
    assert.equal(visit.text, 'You can close this tab and head back to your launcher.');

    const secret = await storedSpotifySecret();
    assert.match(secret.access_token, /^access_/);
    assert.match(secret.refresh_token, /^refresh_/);
    const config = await readFile(path.join(home, 'Talvo', 'config.json'), 'utf8');
    assert.equal(JSON.parse(config).spotify_display_name, 'Demo Listener');
    const launcherLog = await readFile(path.join(home, 'Talvo', 'launcher.log'), 'utf8').catch(() => '');
    for (const token of [secret.access_token, secret.refresh_token]) {
      assert.ok(!config.includes(token), 'no token in config.json');
      assert.ok(!launcherLog.includes(token), 'no token in the launcher log');
    }

    // A later start plays with what was kept.
    const later = byMethod(await calls(home, 'RevalidateStoredToken', 'SpotifyStatus', 'SpotifyNowPlaying',
      'SpotifyPlayPause', 'SpotifyNext'));
    assert.deepEqual(later.SpotifyStatus.result,
      { connected: true, configured: true, restricted: false, display_name: 'Demo Listener' });
    const track = later.SpotifyNowPlaying.result;
    assert.equal(track.title, 'Harbour Lights');
    assert.equal(track.artist, 'The Fernhollow Four');
    assert.equal(track.album_art_url, '/_talvo/spotify-art/1', 'the art comes through the launcher');
    assert.equal(later.SpotifyPlayPause.result, null);
    assert.equal(later.SpotifyNext.result, null);
    assert.deepEqual((await emulatorControl('GET', 'spotify')).controls, ['pause', 'next']);
  });

  it('refuses the return of an older sign-in with a state mismatch', async (t) => {
    const { home, log } = await spotifyHome(t);
    let replay = null;
    // The launcher must stay up until the browser has the whole error page:
    // the event goes out just before the page does.
    let replayOver = false;
    const { lines } = await invokeUntil(home,
      ['Login', JSON.stringify(STAFF_LOGIN), 'SpotifyStartAuth', 'SpotifyStartAuth', '--wait', '60'],
      (seen) => {
        // Both sign-ins have opened the browser: the user returns through the first.
        if (!replay && byMethod(seen).SpotifyStartAuth && seen.filter((l) => l.method === 'SpotifyStartAuth').length === 2) {
          replay = (async () => {
            let visits = [];
            for (let tries = 0; visits.length < 2 && tries < 500; tries += 1) {
              visits = await browserLog(log);
              if (visits.length < 2) await new Promise((resolve) => { setTimeout(resolve, 20); });
            }
            assert.equal(visits.length, 2, 'each sign-in opened the browser');
            const [older, newer] = visits.sort((a, b) => a.pid - b.pid);
            assert.notEqual(older.url, newer.url);
            return browse(older.url);
          })().finally(() => { replayOver = true; });
        }
        return signInEnded(seen) && replayOver;
      }, { env: standInBrowserEnv(log, { TALVO_STANDIN_BROWSER: 'record' }) });
    assert.deepEqual(lines.filter((l) => l.event?.startsWith('spotify:')),
      [{ event: 'spotify:auth-error', payload: 'State mismatch — try again.' }]);
    const page = await replay;
    assert.equal(page.title, 'Talvo · Spotify · error');
    assert.equal(page.text, 'State mismatch — try again.');
    assert.equal(await storedSpotifySecret(), null, 'nothing connected');
  });

  it('fails the sign-in at once, without a browser, when port 53123 is taken', async (t) => {
    const { home, log } = await spotifyHome(t);
    const squatter = net.createServer();
    await new Promise((resolve, reject) => { squatter.once('error', reject); squatter.listen(53123, '127.0.0.1', resolve); });
    t.after(() => new Promise((resolve) => { squatter.close(resolve); }));
    const { code, lines } = await invoke(home, ['Login', JSON.stringify(STAFF_LOGIN), 'SpotifyStartAuth'],
      { env: standInBrowserEnv(log) });
    assert.equal(code, 0);
    assert.match(byMethod(lines).SpotifyStartAuth.error, /^Spotify sign-in can't use port 53123: listen on 127\.0\.0\.1:53123: /);
    assert.deepEqual(await browserLog(log), [], 'no browser opened');
  });

  it('disconnects after a refused refresh', async (t) => {
    const { home, log } = await spotifyHome(t);
    await connect(home, log);
    const configFile = path.join(home, 'Talvo', 'config.json');
    const config = JSON.parse(await readFile(configFile, 'utf8'));
    await writeFile(configFile, JSON.stringify({ ...config, spotify_expires_at: 1 }));
    await emulatorControl('POST', 'faults', { path: '/api/token', status: 400, body: '{"error":"invalid_grant"}' });

    const after = byMethod(await calls(home, 'RevalidateStoredToken', 'SpotifyNowPlaying', 'SpotifyStatus'));
    assert.equal(after.SpotifyNowPlaying.error, 'Spotify refresh rejected — reconnect (HTTP 400)');
    assert.deepEqual(after.SpotifyStatus.result,
      { connected: false, configured: true, restricted: false, display_name: 'Demo Listener' });
    assert.equal(await storedSpotifySecret(), null);
  });

  it('puts at most 4096 bytes of a long error body into the message', async (t) => {
    const { home, log } = await spotifyHome(t);
    await connect(home, log);
    const body = `{"error":"${'x'.repeat(10 * 1024)}"}`;
    await emulatorControl('POST', 'faults', { path: '/v1/me/player', status: 403, body, times: 2 });
    const after = byMethod(await calls(home, 'RevalidateStoredToken', 'SpotifyNowPlaying', 'SpotifyPlayPause'));
    assert.equal(after.SpotifyNowPlaying.error, `HTTP 403: ${body.slice(0, 4096)}`);
    assert.equal(after.SpotifyPlayPause.error, `HTTP 403: ${body.slice(0, 4096)}`);
  });

  it('refuses players without the permission', async (t) => {
    const { home, log } = await spotifyHome(t);
    const lines = byMethod(await invoke(home, ['Login', JSON.stringify(PLAYER_LOGIN), 'SpotifyStatus', 'SpotifyStartAuth',
      'SpotifyNowPlaying', 'SpotifyNext'], { env: standInBrowserEnv(log) }).then((r) => r.lines));
    assert.deepEqual(lines.SpotifyStatus.result, { connected: false, configured: false, restricted: true });
    assert.equal(lines.SpotifyStartAuth.error, 'Spotify integration requires the launcher.spotify permission.');
    assert.equal(lines.SpotifyNowPlaying.error, 'restricted');
    assert.equal(lines.SpotifyNext.error, 'restricted');
    assert.deepEqual(await browserLog(log), []);
  });
});
