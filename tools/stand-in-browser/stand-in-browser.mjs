// A stand-in for the desktop's `xdg-open`, put first on a test's PATH: it
// plays the user's browser for a Spotify sign-in. It opens the authorize
// address at the services emulator (which names the loopback address in its
// redirect, as Spotify does once the user agrees), follows redirects the way
// a browser would, and appends one JSON line per opened address to
// $TALVO_STANDIN_BROWSER_LOG: {"url", "status", "title", "text"} of the page
// it ended on, or {"url", "error"}.
//
// TALVO_STANDIN_BROWSER=demo (scripts/run) plays the browser only for the
// emulated Spotify accounts service and hands every other address to the
// desktop's own `xdg-open`, the next one on the PATH.
//
// TALVO_STANDIN_BROWSER=record only writes {"url", "pid"} and follows
// nothing, so a test can replay the address later itself. The launcher starts
// each browser in turn, so the process ids give their order even when two
// write their lines in the other order.
import { spawn } from 'node:child_process';
import { accessSync, appendFileSync, constants, readFileSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const logFile = process.env.TALVO_STANDIN_BROWSER_LOG;
const control = process.env.TALVO_EMULATOR_CONTROL;
const buildDir = process.env.TALVO_BUILD_DIR;

function log(entry) {
  if (logFile) appendFileSync(logFile, `${JSON.stringify(entry)}\n`);
}

// Every https host of a test reaches the emulator, as the launcher's connect-to
// setting sends it there; the certificate must still be valid for the host.
function get(address) {
  const url = new URL(address);
  return new Promise((resolve, reject) => {
    let request;
    const onAnswer = (response) => {
      let body = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => { body += chunk; });
      response.on('end', () => resolve({ status: response.statusCode, location: response.headers.location, body }));
    };
    if (url.protocol === 'https:') {
      const emulator = new URL(control);
      request = https.request({
        host: '127.0.0.1', port: emulator.port, servername: url.hostname, path: url.pathname + url.search,
        headers: { host: url.host }, ca: readFileSync(path.join(buildDir, 'emulator-state', 'ca.crt')),
      }, onAnswer);
    } else if (url.protocol === 'http:' && url.hostname === '127.0.0.1') {
      request = http.request(url, onAnswer);
    } else {
      reject(new Error(`the stand-in browser opens no ${url.protocol}//${url.hostname}`));
      return;
    }
    request.setTimeout(20000, () => request.destroy(new Error('timed out')));
    request.on('error', reject);
    request.end();
  });
}

export async function browse(start) {
  let address = start;
  for (let hops = 0; hops < 5; hops += 1) {
    const page = await get(address);
    if (page.status >= 300 && page.status < 400 && page.location) {
      address = new URL(page.location, address).toString();
      continue;
    }
    const title = /<title>([^<]*)<\/title>/.exec(page.body)?.[1] ?? '';
    const text = /<p>([^<]*)<\/p>/.exec(page.body)?.[1] ?? '';
    return { url: address, status: page.status, title, text };
  }
  throw new Error('too many redirects');
}

// The desktop's xdg-open: the first on the PATH that is not this one.
function desktopOpener() {
  const own = path.dirname(new URL(import.meta.url).pathname);
  for (const dir of (process.env.PATH ?? '').split(':')) {
    if (!dir || path.resolve(dir) === own) continue;
    try {
      accessSync(path.join(dir, 'xdg-open'), constants.X_OK);
      return path.join(dir, 'xdg-open');
    } catch { /* not here */ }
  }
  return null;
}

async function main(url) {
  if (process.env.TALVO_STANDIN_BROWSER === 'demo' && !/^https:\/\/accounts\.spotify\.talvo\.test\//.test(url ?? '')) {
    const opener = desktopOpener();
    if (opener) spawn(opener, [url], { detached: true, stdio: 'ignore' }).unref();
    return;
  }
  if (process.env.TALVO_STANDIN_BROWSER === 'record') {
    log({ url, pid: process.pid });
    return;
  }
  try {
    log(await browse(url));
  } catch (error) {
    log({ url, error: error.message });
    process.exitCode = 1;
  }
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) await main(process.argv[2]);
