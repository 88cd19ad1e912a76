// The page's layout as a player meets it, against the fake backend: folders
// of the collapsed sidebar, a long message of the day, progress texts cut
// short, a maximised window and the two-factor step of the sign-in card.
// Functions passed to the page run there.
/* global window, document, getComputedStyle */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import {
  PLAYER, STAFF, openDashboard, signInPage, startBrowser, stopBrowser,
} from '../support/browser.mjs';

before(startBrowser);
after(stopBrowser);

const activeView = (page) => page.evaluate(() => document.querySelector('section.view.active')?.dataset.view);

// [aria-expanded, whether the folder's entries show] for every visible folder.
const folderStates = (page) => page.$$eval('.nav-folder-toggle', (toggles) => toggles
  .filter((toggle) => toggle.offsetParent !== null)
  .map((toggle) => [
    toggle.getAttribute('aria-controls'),
    toggle.getAttribute('aria-expanded'),
    String(document.getElementById(toggle.getAttribute('aria-controls')).checkVisibility()),
  ]));

function assertExpandedIsTrue(states) {
  for (const [folder, expanded, shown] of states) assert.equal(expanded, shown, `${folder}: aria-expanded ${expanded}, shown ${shown}`);
}

describe('collapsed sidebar', () => {
  it('opens folders as flyouts whose entries work, with aria-expanded true to what shows', async (t) => {
    const { page, callsTo } = await openDashboard(t, STAFF);
    await page.click('.nav-folder-toggle[aria-controls="npcFolder"]');
    assertExpandedIsTrue(await folderStates(page));
    await page.click('#sidebarCollapse');
    assertExpandedIsTrue(await folderStates(page));

    const npc = page.locator('.nav-folder-toggle[aria-controls="npcFolder"]');
    await npc.click();
    assert.equal(await npc.getAttribute('aria-expanded'), 'true');
    assertExpandedIsTrue(await folderStates(page));
    await page.click('.sidebar [data-view="npc"]');
    assert.equal(await activeView(page), 'npc');
    assert.equal(await npc.getAttribute('aria-expanded'), 'false');
    assertExpandedIsTrue(await folderStates(page));

    const editors = page.locator('.nav-folder-toggle[aria-controls="mapEditorFolder"]');
    await editors.focus();
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.mapEditor), 'talvo');
    await page.keyboard.press('Escape');
    assert.equal(await editors.getAttribute('aria-expanded'), 'false');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-controls')), 'mapEditorFolder');
    await editors.click();
    await page.click('[data-map-editor="rspsi"]');
    await page.waitForFunction(() => window.talvoFake.callsTo('LaunchMapEditor').length === 1);
    assert.deepEqual(await callsTo('LaunchMapEditor'), [['rspsi']]);
    // The flyout stays to show the editor's status line.
    assert.equal(await editors.getAttribute('aria-expanded'), 'true');
    assert.equal(await page.locator('#mapEditorStatus').isVisible(), true);
    await page.click('section.view.active h1'); // a click elsewhere closes it
    assertExpandedIsTrue(await folderStates(page));
    assert.equal(await editors.getAttribute('aria-expanded'), 'false');

    // A flyout stays beside its toggle when the list scrolls or the window grows.
    await npc.click();
    // Resize and scroll events arrive with the next frame.
    const beside = () => page.waitForFunction(() => {
      const toggle = document.querySelector('.nav-folder-toggle[aria-controls="npcFolder"]').getBoundingClientRect();
      return Math.abs(document.getElementById('npcFolder').getBoundingClientRect().top - toggle.top) <= 1;
    }, null, { timeout: 2000 });
    await beside();
    await page.setViewportSize({ width: 1280, height: 1000 });
    await beside();
    await page.setViewportSize({ width: 1024, height: 700 });
    await page.click('section.view.active h1');

    // Expanded again, the folder of the active view shows as before.
    await page.click('#sidebarCollapse');
    assert.equal(await npc.getAttribute('aria-expanded'), 'true');
    assertExpandedIsTrue(await folderStates(page));
  });

  it('lets a user whose only permission is in a folder reach it', async (t) => {
    const dropsOnly = { ...PLAYER, permissions: ['game.drops.manage'] };
    const { page } = await openDashboard(t, dropsOnly);
    await page.click('#sidebarCollapse');
    await page.click('.nav-folder-toggle[aria-controls="npcFolder"]');
    await page.click('.sidebar [data-view="npc-drops"]');
    assert.equal(await activeView(page), 'npc-drops');
  });
});

describe('home view', () => {
  const LONG_MOTD = `${'The autumn festival opens at the harbour with new quests, a travelling merchant and rare cosmetics. '.repeat(9)}See you there.`;

  async function playTop(t, motd) {
    const { page, screenshot } = await openDashboard(t, PLAYER, {
      arg: motd,
      setup: (text) => window.talvoFake.answer('GetLauncherStatus', { version: '3.10', maintenance: false, motd: text }),
    });
    await page.waitForFunction((text) => document.getElementById('motdText').textContent === text, motd);
    const top = await page.locator('#playButton').evaluate((button) => button.getBoundingClientRect().top);
    return { page, top, screenshot };
  }

  it('keeps Play in place under a long message of the day, which reads in full in its card', async (t) => {
    assert.ok(LONG_MOTD.length >= 800);
    const short = await playTop(t, 'Welcome to the autumn festival.');
    const long = await playTop(t, LONG_MOTD);
    const lineHeight = await long.page.locator('#homeGreetingSub').evaluate((sub) => Number.parseFloat(getComputedStyle(sub).lineHeight) || 21);
    // The clamp allows one more line than the short message takes.
    assert.ok(long.top - short.top <= 1.5 * lineHeight, `Play moved down by ${long.top - short.top} px`);
    const sub = await long.page.locator('#homeGreetingSub').evaluate((element) => element.getBoundingClientRect().height);
    assert.ok(sub <= 2 * lineHeight + 1, `the greeting's subtitle is ${sub} px high`);
    assert.equal(await long.page.locator('#motdText').innerText(), LONG_MOTD);
    await long.screenshot('page-home-long-motd');
  });

  it('shows a progress text cut short in full on hover and focus, and lets it be copied', async (t) => {
    const { page, emit, screenshot } = await openDashboard(t, PLAYER);
    await page.waitForFunction(() => window.talvoFake.listenerCount('loader:progress') === 1);
    const err = 'verify client: the signature of Talvo.jar.release.json does not match the release key talvo-2026-ed25519 (manifest sha256 9f2c41d0)';
    await emit('loader:progress', { loader: 'client', title: 'Client', detail: '', pct: 40, done: false, err });
    const state = page.locator('[data-loader-row="client"] .loader-state');
    const text = `Error — ${err}`;
    await page.waitForFunction((expected) => document.querySelector('[data-loader-row="client"] .loader-state').textContent === expected, text);
    const cut = (element) => element.scrollWidth > element.clientWidth;
    assert.equal(await state.evaluate(cut), true);
    await state.focus();
    assert.equal(await state.evaluate(cut), false);
    await screenshot('page-home-progress-error-focused');
    await page.mouse.click(5, 600);
    await state.hover();
    assert.equal(await state.evaluate(cut), false);
    await state.click({ clickCount: 3 });
    assert.equal((await page.evaluate(() => window.getSelection().toString())).trim(), text);
  });

  it('keeps the content in the middle of a maximised window', async (t) => {
    const { page } = await openDashboard(t, PLAYER);
    await page.setViewportSize({ width: 1920, height: 1080 });
    const gaps = await page.evaluate(() => {
      const main = document.getElementById('mainArea');
      const view = main.querySelector('section.view.active').getBoundingClientRect();
      const box = main.getBoundingClientRect();
      return { left: view.left - box.left, right: box.left + main.clientWidth - view.right };
    });
    assert.ok(Math.abs(gaps.left - gaps.right) <= 2, `left gap ${gaps.left} px, right gap ${gaps.right} px`);
  });
});

describe('sign-in card', () => {
  it('keeps every two-factor button inside the card', async (t) => {
    const { page } = await signInPage(t, {
      setup: () => window.talvoFake.answer('Login', {
        success: false, needs_2fa: true, challenge: 'ch-1', two_factor_methods: { device_key: true, authenticator: true, recovery: true },
      }),
    });
    await page.fill('#loginEmail', 'protected@talvo.test');
    await page.fill('#loginPassword', 'protected-demo-pass');
    await page.click('#loginSubmit');
    await page.waitForSelector('#twofaChoice:not(.hide)');
    for (const method of ['#methodAuthenticator', '#methodRecovery']) {
      await page.click(method);
      const overflow = await page.evaluate(() => {
        const card = document.getElementById('loginCard').getBoundingClientRect();
        const padding = Number.parseFloat(getComputedStyle(document.getElementById('loginCard')).paddingRight);
        return [...document.querySelectorAll('#loginCard .login-actions .button')]
          .filter((button) => button.checkVisibility())
          .map((button) => ({
            label: button.textContent,
            past: button.getBoundingClientRect().right - (card.right - padding),
            clipped: button.scrollWidth > button.clientWidth,
          }))
          .filter(({ past, clipped }) => past > 0.5 || clipped);
      });
      assert.deepEqual(overflow, [], `after ${method}`);
    }
  });
});
