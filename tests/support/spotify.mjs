// Spotify sign-ins for tests: a home with the client id file, the stand-in
// browser first on the PATH, and what the Secret Service holds for Spotify.
import { execFile } from 'node:child_process';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
export const standInBrowserDir = fileURLToPath(new URL('../../tools/stand-in-browser/', import.meta.url));
export const STAFF_LOGIN = ['staff@talvo.test', 'staff-demo-pass', '', true];
export const PLAYER_LOGIN = ['player@talvo.test', 'player-demo-pass', '', true];
export const SPOTIFY_CLIENT_ID = 'talvo-demo-client';

// Writes ~/Talvo/spotify.json into `home`.
export async function configureSpotify(home) {
  await mkdir(path.join(home, 'Talvo'), { recursive: true });
  await writeFile(path.join(home, 'Talvo', 'spotify.json'), JSON.stringify({ client_id: ` ${SPOTIFY_CLIENT_ID}\n` }));
}

// The environment that makes the stand-in browser `xdg-open`; it writes what
// it did to `logFile`.
export function standInBrowserEnv(logFile, extra = {}) {
  return { PATH: `${standInBrowserDir}:${process.env.PATH}`, TALVO_STANDIN_BROWSER_LOG: logFile, ...extra };
}

// The stand-in browser's log lines (JSON), none when it never ran.
export async function browserLog(logFile) {
  const text = await readFile(logFile, 'utf8').catch(() => '');
  return text.split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

// The Spotify credential item's secret, parsed; null when nothing is stored.
export async function storedSpotifySecret() {
  try {
    const { stdout } = await run('secret-tool', ['lookup', 'service', 'com.fernhollow.talvo.launcher', 'account', 'spotify']);
    return stdout.trim() ? JSON.parse(stdout) : null;
  } catch (error) {
    if (error.code === 1 && !error.stderr) return null;
    throw error;
  }
}

// Removes the Spotify credential item (the keyring outlives a test's home).
export async function clearSpotifySecret() {
  await run('secret-tool', ['clear', 'service', 'com.fernhollow.talvo.launcher', 'account', 'spotify']).catch((error) => {
    if (error.code !== 1 || error.stderr) throw error;
  });
}
