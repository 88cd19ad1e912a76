// Runs the launcher's page in Debian's Chromium (driven by playwright-core)
// against the fake backend, served by the page server. A test file starts one
// browser and server (startBrowser in before, stopBrowser in after); each
// test gets a fresh browser context and page, closed when the test ends.
// Functions passed to page.evaluate run in the page.
/* global window, document */
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { startPageServer } from './page-server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const fakeBackend = path.join(here, 'fake-backend.js');
const repoRoot = path.resolve(here, '../../..');
const buildDir = process.env.TALVO_BUILD_DIR || path.join(repoRoot, 'build');
export const artifactsDir = process.env.TALVO_ARTIFACTS_DIR || path.join(buildDir, 'artifacts');

// The launcher's window size; its title bar is part of the page.
const WINDOW = { width: 1024, height: 700 };

// Chromium on a machine without network or GPU: no sandbox as root, no
// background traffic, no first-run or sync chatter. Playwright gives every
// launch a fresh, empty profile directory of its own.
const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

let browser = null;
let server = null;

export async function startBrowser() {
  server = await startPageServer();
  browser = await chromium.launch({
    executablePath: process.env.TALVO_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
  });
}

export async function stopBrowser() {
  await browser?.close();
  await server?.close();
}

// options.setup: a function run in the page before any page script (after
// the fake backend), given options.arg; it scripts window.talvoFake.
// options.clock: install Playwright's fake clock before the page loads:
// true lets it run with real time, "paused" stops it until the test runs it.
// options.beforeLoad(page): anything else to arrange before the page loads,
// such as routes.
export async function openLauncherPage(t, { setup, arg, clock, beforeLoad } = {}) {
  if (!browser) throw new Error('call startBrowser() in the test file\'s before hook');
  const context = await browser.newContext({ viewport: WINDOW });
  t.after(() => context.close());
  if (clock) {
    const start = Date.now();
    await context.clock.install({ time: start });
    // A paused clock moves only when the test runs it forward.
    if (clock === 'paused') await context.clock.pauseAt(start + 1000);
  }
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // The page runs under the launcher's Content-Security-Policy: anything it
  // refuses counts as an error of the page.
  page.on('console', (message) => {
    if (message.type() === 'error' && /Content Security Policy/i.test(message.text())) errors.push(message.text());
  });
  await page.addInitScript({ path: fakeBackend });
  if (setup) await page.addInitScript(setup, arg);
  if (beforeLoad) await beforeLoad(page);
  await page.goto(`${server.origin}/index.html`);
  return {
    page,
    errors,
    callsTo: (method) => page.evaluate((name) => window.talvoFake.callsTo(name), method),
    emit: (event, payload) => page.evaluate(([name, value]) => window.talvoFake.emit(name, value), [event, payload]),
    screenshot: async (name) => {
      await mkdir(artifactsDir, { recursive: true });
      await page.screenshot({ path: path.join(artifactsDir, `${name}.png`) });
    },
  };
}

// Waits for the start sequence to finish ("true") or fail ("failed").
export async function waitForReady(page, state = 'true') {
  await page.waitForFunction((expected) => document.body.dataset.ready === expected, state);
}

export function pane(page) {
  return page.evaluate(() => document.body.dataset.pane);
}

export function waitForPane(page, name) {
  return page.waitForFunction((expected) => document.body.dataset.pane === expected, name);
}

// Opens the page and waits until its start ends on the sign-in pane.
export async function signInPage(t, options = {}) {
  const opened = await openLauncherPage(t, options);
  await waitForReady(opened.page);
  assert.equal(await pane(opened.page), 'login');
  return opened;
}

// The sign-in pane's message line.
export function loginMessage(page) {
  return page.locator('#loginError').innerText();
}

export function visible(page, selector) {
  return page.locator(selector).isVisible();
}

// Opens the page and signs `user` in through the form. With a paused clock
// the clock first runs far enough for the start-up's own timers.
export async function openDashboard(t, user, options = {}) {
  const opened = await openLauncherPage(t, options);
  const { page } = opened;
  if (options.clock === 'paused') await page.clock.runFor(500);
  await waitForReady(page);
  await signInThroughForm(page, user);
  return opened;
}

// Demo users as the native side reports them after a sign-in.
export const PLAYER = Object.freeze({
  id: 1001, name: 'Demo Player', email: 'player@talvo.test', game_username: 'demoplayer', roles: ['player'],
  effective_role: 'player', permissions: [], authority_version: '1', active: true,
});
export const STAFF = Object.freeze({
  id: 1002, name: 'Demo Staff', email: 'staff@talvo.test', game_username: 'demostaff', roles: ['server-admin'],
  effective_role: 'server-admin', permissions: ['view-admin', 'view client logs', 'game.cachemanager', 'launcher.spotify'],
  authority_version: '1', active: true,
});

// Signs in through the form with a fake Login that accepts anything.
export async function signInThroughForm(page, user, { email = user.email, password = 'secret-pass' } = {}) {
  await page.evaluate((signedIn) => {
    window.talvoFake.answer('Login', () => ({ success: true, user: signedIn, two_factor_methods: {} }));
  }, user);
  await page.fill('#loginEmail', email);
  await page.fill('#loginPassword', password);
  await page.click('#loginSubmit');
  await waitForPane(page, 'dashboard');
}
