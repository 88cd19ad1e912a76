// Helpers for tests of the real launcher window: waiting for the launcher
// log, screenshots of the virtual display, and a WebDriver session that
// drives the window through WebKitWebDriver.
import { execFile } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { mkdir, readFile } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import { promisify } from 'node:util';

import { Builder, Capabilities } from 'selenium-webdriver';

import { buildDir, endTree, launcherBinary, spawnTree } from './launcher-tools.mjs';

const run = promisify(execFile);

export const artifactsDir = process.env.TALVO_ARTIFACTS_DIR || path.join(buildDir, 'artifacts');

export async function waitFor(check, { timeoutMs = 20000, intervalMs = 50, what = 'condition' } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
}

export async function readLog(home) {
  try {
    return await readFile(path.join(home, 'Talvo', 'launcher.log'), 'utf8');
  } catch {
    return '';
  }
}

// Saves a screenshot of the whole virtual display and returns the standard
// deviation of its pixels (0 means a blank, single-colour screen).
export async function screenshotDisplay(name) {
  await mkdir(artifactsDir, { recursive: true });
  const file = path.join(artifactsDir, `${name}.png`);
  await run('import', ['-window', 'root', file]);
  return { file, spread: await pixelSpread(file) };
}

export async function pixelSpread(file) {
  const { stdout } = await run('convert', [file, '-colorspace', 'Gray', '-format', '%[fx:standard_deviation]', 'info:']);
  return Number.parseFloat(stdout);
}

// The window's native dialogs answered through the development build's
// dialog answers (README): unless a test wrote its own answers file first,
// the privacy notice of the first sign-in is dismissed as a user would, so
// it doesn't hold up what follows the sign-in. Every dialog asked is listed
// in `<home>/dialog-answers.log`.
export function dialogAnswersFile(home) {
  const file = path.join(home, 'dialog-answers');
  try {
    writeFileSync(file, '{"dialog":"message","button":"Got it"}\n', { flag: 'wx' });
  } catch (error) {
    if (error.code !== 'EEXIST') throw error;
  }
  return file;
}

// The launcher window on `home`, with its output collected. It runs in the
// home's process trees: the test's end ends it and all it started.
export function startLauncher(home, env = {}, args = []) {
  const child = spawnTree(home, launcherBinary, args, {
    env: { ...process.env, HOME: home, TALVO_DEV_DIALOG_ANSWERS: dialogAnswersFile(home), ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  child.output = () => output;
  return child;
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A WebDriver session on the launcher window. WebKitWebDriver starts the
// launcher itself (or `binary`, a program that ends by executing it) with
// HOME and `env` taken from its own environment; both run in the home's
// process trees.
export async function startWebDriverSession(home, { binary = launcherBinary, env = {} } = {}) {
  const port = await freePort();
  const driverProcess = spawnTree(home, 'WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, HOME: home, TALVO_DEV_DIALOG_ANSWERS: dialogAnswersFile(home), ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let driverOutput = '';
  driverProcess.stdout.on('data', (chunk) => { driverOutput += chunk; });
  driverProcess.stderr.on('data', (chunk) => { driverOutput += chunk; });
  await waitFor(() => new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
    socket.on('error', () => resolve(false));
  }), { what: 'WebKitWebDriver to listen' });

  const capabilities = new Capabilities();
  // The shell names itself to WebDriver by the program name.
  capabilities.setBrowserName('talvo');
  capabilities.set('webkitgtk:browserOptions', { binary, args: [] });
  const driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build();
  const stop = async () => {
    try { await driver.quit(); } catch { /* the window may be gone already */ }
    await endTree(driverProcess);
  };
  return { driver, stop, driverOutput: () => driverOutput };
}

// A WebDriver session on a new launcher window, ended with the test, once
// the page has finished its start.
export async function openLauncherWindow(t, home, options) {
  const session = await startWebDriverSession(home, options);
  t.after(session.stop);
  await waitFor(async () => (await session.driver.executeScript('return document.body && document.body.dataset.ready')) === 'true',
    { timeoutMs: 30000, what: 'the page to finish its start' });
  return session;
}

export const DEMO_PLAYER = { email: 'player@talvo.test', password: 'player-demo-pass', name: 'Demo Player' };

export const pane = (driver) => driver.executeScript('return document.body.dataset.pane');

// Signs in through the page's form and waits for the dashboard. Without
// "Remember me" the token stays out of the desktop's secret store, which a
// test session has not unlocked.
export async function signInThroughWindow(driver, player = DEMO_PLAYER) {
  const remember = await driver.findElement({ id: 'rememberCheck' });
  if ((await remember.getAttribute('aria-checked')) === 'true') await remember.click();
  if ((await remember.getAttribute('aria-checked')) !== 'false') throw new Error('"Remember me" stayed on');
  await driver.findElement({ id: 'loginEmail' }).sendKeys(player.email);
  await driver.findElement({ id: 'loginPassword' }).sendKeys(player.password);
  await driver.findElement({ id: 'loginSubmit' }).click();
  await waitFor(async () => (await pane(driver)) === 'dashboard', { timeoutMs: 20000, what: 'the dashboard' });
}
