// The real launcher window under a virtual display: it opens, the page
// reaches native code, the isolation headers reach the page, and what is
// drawn is not blank. Screenshots are kept in the build's artifacts folder.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';
import { promisify } from 'node:util';

import { emulatorControl } from '../support/emulator.mjs';
import { launcherBinary, makeHome } from '../support/launcher-tools.mjs';
import {
  readLog, screenshotDisplay, startLauncher, openLauncherWindow, startWebDriverSession, waitFor,
} from '../support/window.mjs';

const xdotool = async (...args) => (await promisify(execFile)('xdotool', args.map(String))).stdout;

// The launcher window's position and size on the display.
async function windowGeometry() {
  const [id] = (await xdotool('search', '--sync', '--name', '^Talvo Launcher$')).split('\n');
  const fields = Object.fromEntries((await xdotool('getwindowgeometry', '--shell', id)).trim().split('\n')
    .map((line) => line.split('=')).filter(([key]) => ['X', 'Y', 'WIDTH', 'HEIGHT'].includes(key))
    .map(([key, value]) => [key, Number(value)]));
  return fields;
}

describe('launcher window', () => {
  it('opens, connects the page to native code and draws it', async (t) => {
    const home = await makeHome(t);
    const launcher = startLauncher(home);
    t.after(() => launcher.kill('SIGKILL'));

    const log = await waitFor(async () => {
      const text = await readLog(home);
      return text.includes('shell: first page call Version') && text;
    }, { timeoutMs: 30000, what: 'the page\'s first native call in the launcher log' }).catch((error) => {
      throw new Error(`${error.message}\nlauncher output:\n${launcher.output()}`);
    });
    assert.match(log, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d) shell: first page call Version$/m);

    // The page paints its connected state shortly after the first call. The
    // window's plain background alone, on the black display, measures about
    // 0.02; the painted page (artwork, text, panels) measures well above 0.05.
    const shot = await waitFor(async () => {
      const taken = await screenshotDisplay('window-started');
      return taken.spread > 0.05 && taken;
    }, { timeoutMs: 15000, intervalMs: 500, what: 'a screenshot of the painted page' });
    assert.ok(shot.spread > 0.05, `screenshot ${shot.file} shows no painted page`);

    // The window has no frame: real pointer input on the title bar's empty
    // middle moves it, and a press on the page below does not.
    const before = await windowGeometry();
    const grabX = before.X + Math.round(before.WIDTH / 2);
    await xdotool('mousemove', grabX, before.Y + 200, 'mousedown', 1, 'sleep', 0.3,
      'mousemove', grabX + 40, before.Y + 230, 'sleep', 0.3, 'mouseup', 1);
    assert.deepEqual(await windowGeometry(), before, 'a press on the page moved the window');
    await xdotool('mousemove', grabX, before.Y + 14, 'mousedown', 1, 'sleep', 0.3,
      'mousemove', grabX + 60, before.Y + 54, 'sleep', 0.3, 'mousemove', grabX + 120, before.Y + 94, 'sleep', 0.3,
      'mouseup', 1);
    const after = await waitFor(async () => {
      const moved = await windowGeometry();
      return moved.X !== before.X && moved;
    }, { timeoutMs: 5000, what: 'the window to follow the pointer' });
    assert.deepEqual([after.X - before.X, after.Y - before.Y], [120, 80]);
  });

  it('serves the page with isolation headers and answers bound calls (WebDriver)', async (t) => {
    const home = await makeHome(t);
    const motd = `Window test ${Date.now()}`;
    await emulatorControl('POST', 'reset');
    await emulatorControl('PUT', 'launcher-document?merge=1', { motd });
    const session = await startWebDriverSession(home);
    t.after(session.stop);
    const { driver } = session;

    // The page marks itself ready once its start sequence has finished.
    await waitFor(async () => (await driver.executeScript('return document.body && document.body.dataset.ready')) === 'true',
      { what: 'the page to finish its start' });

    const headers = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      fetch('/index.html').then((response) => done({
        status: response.status,
        type: response.headers.get('content-type'),
        opener: response.headers.get('cross-origin-opener-policy'),
        embedder: response.headers.get('cross-origin-embedder-policy'),
        permissions: response.headers.get('permissions-policy'),
        policy: response.headers.get('content-security-policy'),
        missing: null,
      })).catch((error) => done({ error: String(error) }));`);
    assert.equal(headers.status, 200);
    assert.equal(headers.type, 'text/html; charset=utf-8');
    assert.equal(headers.opener, 'same-origin');
    assert.equal(headers.embedder, 'require-corp');
    assert.match(headers.permissions, /^cross-origin-isolated=\(self "https:\/\/[^"]+"\)$/);
    assert.match(headers.policy, /^default-src 'self'; script-src 'self' 'sha256-[A-Za-z0-9+/]+=*'; style-src 'self'; /);

    const missing = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      fetch('/no-such-file.js').then((r) => done({ status: r.status, opener: r.headers.get('cross-origin-opener-policy') }));`);
    assert.deepEqual(missing, { status: 404, opener: 'same-origin' });
    // The page runs under its policy: an injected inline script does not run.
    const inline = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const refused = new Promise((resolve) => document.addEventListener('securitypolicyviolation',
        (event) => resolve(event.effectiveDirective), { once: true }));
      const script = document.createElement('script');
      script.textContent = 'window.__inlineRan = true;';
      document.body.append(script);
      refused.then((directive) => done({ ran: window.__inlineRan === true, directive }));`);
    assert.equal(inline.ran, false);
    assert.match(inline.directive, /^script-src/);

    const calls = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const app = window.talvo.App;
      (async () => {
        const version = await app.Version();
        await app.SetLastTab('news');
        const tab = await app.LastTab();
        const unknown = await window.talvo.invoke('NoSuchMethod').then(() => 'resolved', (e) => e.message);
        const badArgs = await app.SetLastTab(7).then(() => 'resolved', (e) => e.message);
        return { version, tab, unknown, badArgs };
      })().then(done, (error) => done({ error: String(error) }));`);
    assert.deepEqual(calls, {
      version: '3.10',
      tab: 'news',
      unknown: 'unknown method NoSuchMethod',
      badArgs: 'SetLastTab: argument 1: expected a string, got an integer',
    });

    // Events travel page -> native -> page.
    const echoed = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const nonce = String(Math.random());
      const timer = setTimeout(() => done('no echo'), 3000);
      const stop = window.talvo.runtime.on('page:echo', (payload) => {
        if (!payload || payload.nonce !== nonce) return;
        clearTimeout(timer);
        stop();
        done('round trip ok');
      });
      window.talvo.runtime.emit('page:echo', { nonce }).catch((error) => done(String(error)));`);
    assert.equal(echoed, 'round trip ok');

    assert.equal(await driver.executeScript('return document.body.dataset.pane'), 'login');
    assert.equal(await driver.findElement({ id: 'loginVersion' }).getText(), 'v3.10');
    assert.match(await driver.findElement({ id: 'titlebarVersion' }).getText(), /^v3\.10$/);
    // The message of the day comes from the services emulator through
    // GetLauncherStatus into the home view (built, though not shown yet).
    assert.equal(await driver.executeScript('return document.getElementById("motdText").textContent'), motd);

    // WebDriver's own screenshot command hangs on a view drawn without
    // acceleration, so the picture is taken of the virtual display.
    const shot = await screenshotDisplay('window-webdriver');
    assert.ok(shot.spread > 0.02, `screenshot ${shot.file} looks blank`);
  });

  it('refuses native calls from a frame of another origin', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'reset');
    const session = await startWebDriverSession(home);
    t.after(session.stop);
    const { driver } = session;
    await waitFor(async () => (await driver.executeScript('return document.body && document.body.dataset.ready')) === 'true',
      { what: 'the page to finish its start' });

    // A sandboxed frame has an origin of its own, yet the view hands it the
    // same message channel as the page; the view's own address stays the page's.
    await driver.executeScript(`
      const frame = document.createElement('iframe');
      frame.id = 'strangerFrame';
      frame.setAttribute('sandbox', 'allow-scripts');
      document.body.append(frame);`);
    await driver.switchTo().frame(await driver.findElement({ id: 'strangerFrame' }));
    const stranger = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.talvo;
      if (!channel) { done({ origin: window.origin, reached: false }); return; }
      const tries = [
        { kind: 'call', method: 'Version', args: [] },
        { kind: 'call', method: 'SetLastTab', args: ['stranger'] },
        { kind: 'call', method: 'Version', args: [], proof: '0'.repeat(64) },
      ];
      Promise.all(tries.map((message) => channel.postMessage(message).then((value) => ({ value }),
        (reason) => ({ refused: String(reason && reason.message ? reason.message : reason) }))))
        .then((answers) => done({ origin: window.origin, reached: true, answers }));`);
    await driver.switchTo().defaultContent();
    assert.equal(stranger.origin, 'null', 'the frame has an opaque origin of its own');
    assert.ok(stranger.reached, 'the channel is visible in the frame, so the refusal must come from the native side');
    for (const answer of stranger.answers) {
      assert.deepEqual(answer, { refused: 'calls are only accepted from the launcher page' });
    }

    // The page itself still reaches native code, and nothing the frame sent ran.
    const page = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      Promise.all([window.talvo.App.Version(), window.talvo.App.LastTab()]).then(done, (e) => done(String(e)));`);
    assert.deepEqual(page, ['3.10', '']);
  });

  it('encodes results and events whatever bytes their texts hold', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'reset');
    // A home directory whose name is not UTF-8: every path below it, and so
    // results and events that name one, hold the byte 0xFF.
    const strangeHome = Buffer.concat([Buffer.from(`${home}/`), Buffer.from([0xff]), Buffer.from('home')]);
    const root = Buffer.concat([strangeHome, Buffer.from('/Talvo')]);
    const under = (name) => Buffer.concat([root, Buffer.from(`/${name}`)]);
    await mkdir(under('jre/bin'), { recursive: true });
    await mkdir(under('jre/lib'));
    // A runtime in place keeps the runtime row from downloading one.
    await writeFile(under('jre/bin/java'), '#!/bin/sh\n', { mode: 0o755 });
    await writeFile(under('jre/lib/jvm.cfg'), '-server KNOWN\n');
    const staleName = Buffer.concat([Buffer.from([0xff]), Buffer.from('.tmp')]);
    await writeFile(Buffer.concat([root, Buffer.from('/'), staleName]), 'left over');
    // WebKitWebDriver starts the launcher through this, with that home. WebKit
    // can't name its own data folders below such a home and would use the
    // working directory instead: they go below the test's home.
    const wrapper = path.join(home, 'launch-in-strange-home');
    await writeFile(wrapper, [
      '#!/bin/sh',
      `cd '${home}' || exit 1`,
      `XDG_DATA_HOME='${home}/data' XDG_CACHE_HOME='${home}/cache'`,
      'HOME="$(printf \'%s/\\377home\' "$HOME")"',
      'export HOME XDG_DATA_HOME XDG_CACHE_HOME',
      `exec '${launcherBinary}' "$@"`,
      '',
    ].join('\n'), { mode: 0o755 });

    const { driver } = await openLauncherWindow(t, home, { binary: wrapper });

    // Without the launcher document the client row is "offline" at once, so
    // the flow below ends before the test does and leaves nothing running.
    await emulatorControl('POST', 'faults', { method: 'GET', path: '/api/launcher', status: 503, times: 0 });
    t.after(() => emulatorControl('DELETE', 'faults'));
    const seen = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const cleanup = [];
      (async () => {
        const purge = await window.talvo.App.PurgeClientCache();
        const ended = new Set();
        const finished = new Promise((resolve) => {
          window.talvo.runtime.on('loader:progress', (row) => {
            if (row.loader === 'cleanup') cleanup.push(row);
            if (row.done) ended.add(row.loader);
            if (ended.size === 5) resolve();
          });
        });
        await window.talvo.App.RunPostLoginFlow();
        await finished;
        return { purge, cleanup };
      })().then(done, (error) => done({ error: String(error) }));`);
    assert.equal(seen.error, undefined);
    // The result named the cache directory below the strange home.
    assert.ok(seen.purge.ok, JSON.stringify(seen.purge));
    assert.ok(seen.purge.path.endsWith('/\uFFFDhome/Talvo/game'), seen.purge.path);
    assert.ok(seen.cleanup.some((row) => row.detail === 'Removing \uFFFD.tmp'), JSON.stringify(seen.cleanup));
    assert.deepEqual(seen.cleanup.at(-1),
      { loader: 'cleanup', title: 'Cleanup', detail: '1 file(s) removed', pct: 100, done: true });
    const left = await readdir(root, { encoding: 'buffer' });
    assert.ok(!left.some((name) => name.equals(staleName)), 'the stale file is gone');
  });
});
