// The shell around the views against the fake backend: navigation, the
// status refresh with its toasts, the title bar, links, the map-editor
// buttons and native events.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import {
  PLAYER, STAFF, openDashboard, openLauncherPage, pane, startBrowser, stopBrowser, waitForPane, waitForReady,
} from '../support/browser.mjs';

before(startBrowser);
after(stopBrowser);

const activeView = (page) => page.evaluate(() => document.querySelector('section.view.active')?.dataset.view);
const count = (page, method) => page.evaluate((name) => window.talvoFake.callsTo(name).length, method);

function dashboard(t, user = STAFF, options = {}) {
  return openDashboard(t, user, options);
}

describe('navigation', () => {
  it('marks the view and its sidebar entry, opens folders and remembers the tab', async (t) => {
    const { page, callsTo } = await dashboard(t);
    assert.equal(await activeView(page), 'home');
    await page.click('.sidebar [data-view="news"]');
    assert.equal(await activeView(page), 'news');
    assert.match(await page.getAttribute('.sidebar [data-view="news"]', 'class'), /\bactive\b/);
    assert.doesNotMatch(await page.getAttribute('.sidebar [data-view="home"]', 'class'), /\bactive\b/);
    // The view's own loader ran: the fake publishes no news.
    await page.waitForFunction(() => document.getElementById('newsStatus')?.textContent === 'No updates published yet.');
    assert.match(await page.locator('section[data-view="news"]').innerText(), /No updates published yet\./);

    const folder = page.locator('.nav-folder-toggle[aria-controls="npcFolder"]');
    await folder.click();
    assert.equal(await folder.getAttribute('aria-expanded'), 'true');
    await page.click('.sidebar [data-view="npc"]');
    assert.equal(await activeView(page), 'npc');
    assert.match(await folder.getAttribute('class'), /\bactive\b/);

    await page.click('.sidebar [data-view="settings"]');
    assert.equal(await page.getAttribute('.sidebar [data-view="settings"]', 'aria-current'), 'page');
    assert.deepEqual(await callsTo('SetLastTab'), [['news'], ['npc'], ['settings']]);

    await page.click('#sidebarCollapse');
    assert.match(await page.getAttribute('#paneDashboard', 'class'), /\bcollapsed\b/);
  });

  it('moves between sidebar entries with the arrow keys', async (t) => {
    const { page } = await dashboard(t, PLAYER);
    await page.focus('.sidebar [data-view="home"]');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.view), 'news');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp'); // wraps to the last visible entry
    assert.equal(await page.evaluate(() => document.activeElement.id), 'logoutButton');
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    assert.equal(await activeView(page), 'news');
  });
});

describe('launcher status', () => {
  it('shows the first MOTD, toasts a changed one and maintenance, and polls only on the dashboard', async (t) => {
    const { page, callsTo } = await dashboard(t, PLAYER, {
      clock: 'paused',
      setup: () => {
        window.talvoFake.answer('GetLauncherStatus', {
          version: '3.10', maintenance: false, maintenance_text: '', motd: 'Welcome, adventurers',
          android_url: 'https://api.talvo.test/Talvo.apk', client_version: '1.4.2', client_size: 52428800,
        });
        window.talvoFake.answer('GetNews', [{}, {}, {}]);
      },
    });
    assert.equal(await page.locator('#homeGreetingSub').innerText(), 'Welcome, adventurers');
    assert.equal(await page.locator('#motdText').innerText(), 'Welcome, adventurers');
    assert.match(await page.locator('#motdDate').innerText(), /^\d{4}-\d\d-\d\d$/);
    assert.equal(await page.locator('#playCaption').innerText(), 'Client v1.4.2 · 50.0 MB · ready');
    assert.equal(await page.locator('#newsBadge').innerText(), '3');
    // The QR-code library loads on first use, so the code may come a moment later.
    assert.equal(await page.locator('#androidQR svg').getAttribute('width'), '128');
    assert.deepEqual(await callsTo('ShowToast'), []);

    // The first update poll, five seconds after start.
    assert.equal(await count(page, 'CheckForUpdate'), 1);
    await page.clock.runFor(5000);
    assert.equal(await count(page, 'CheckForUpdate'), 2);

    await page.evaluate(() => window.talvoFake.answer('GetLauncherStatus', { version: '3.10', maintenance: false, motd: 'Patch day' }));
    await page.clock.runFor(300000);
    await page.waitForFunction(() => window.talvoFake.callsTo('ShowToast').length === 1);
    assert.deepEqual(await callsTo('ShowToast'), [['Talvo update', 'Patch day']]);
    assert.equal(await count(page, 'CheckForUpdate'), 3);

    await page.evaluate(() => window.talvoFake.answer('GetLauncherStatus', { version: '3.10', maintenance: true, maintenance_text: 'Back soon', motd: 'Patch day' }));
    await page.clock.runFor(300000);
    await waitForPane(page, 'updating');
    assert.deepEqual((await callsTo('ShowToast'))[1], ['Talvo is entering maintenance', 'Back soon']);
    assert.equal(await page.locator('#updatingTitle').innerText(), 'Server maintenance');
    assert.equal(await page.locator('#updatingDetail').innerText(), 'Back soon');
    const statusCalls = await count(page, 'GetLauncherStatus');
    await page.clock.runFor(600000);
    assert.equal(await count(page, 'GetLauncherStatus'), statusCalls);

    // A deep-link sign-in leaves maintenance.
    await page.evaluate((user) => window.talvoFake.answer('ConsumeDeepLink', { success: true, user }), PLAYER);
    await page.evaluate(() => window.talvoFake.emit('deep-link:ready', {}));
    await waitForPane(page, 'dashboard');
  });

  it('shows update progress reported by the native side', async (t) => {
    const { page, emit } = await openLauncherPage(t);
    await waitForReady(page);
    await emit('update:progress', { title: 'Downloading launcher', detail: '3 of 7 MB', pct: 42.6 });
    assert.equal(await page.locator('#updatingTitle').innerText(), 'Downloading launcher');
    assert.equal(await page.locator('#updatingDetail').innerText(), '3 of 7 MB');
    assert.equal(await page.locator('#updatingPercent').innerText(), '43%');
    assert.equal(await page.$eval('#updatingBar', (bar) => bar.style.width), '42.6%');
  });
});

describe('title bar', () => {
  const closeCases = [
    ['quits when the native side says "quit"', () => {}, 1],
    ['leaves a hidden window to the native side', () => window.talvoFake.answer('RequestClose', 'hidden'), 0],
    ['quits when the question fails', () => window.talvoFake.fail('RequestClose', 'boom'), 1],
  ];
  for (const [what, setup, quits] of closeCases) {
    it(`close button ${what}`, async (t) => {
      const { page } = await openLauncherPage(t, { setup });
      await waitForReady(page);
      await page.click('[data-win="close"]');
      await page.waitForFunction(() => window.talvoFake.callsTo('RequestClose').length === 1);
      await page.waitForTimeout(100);
      assert.equal(await count(page, 'runtime.quit'), quits);
    });
  }

  it('minimises, maximises, toggles on a double click and drags outside its buttons', async (t) => {
    const { page } = await openLauncherPage(t);
    await waitForReady(page);
    await page.click('[data-win="min"]');
    await page.click('[data-win="max"]');
    await page.dblclick('.titlebar-spacer');
    await page.dblclick('#titlebarUpdate');
    assert.equal(await count(page, 'runtime.windowMinimise'), 1);
    assert.equal(await count(page, 'runtime.windowToggleMaximise'), 2);
    // Only the first press of the double click on the empty bar moves the window.
    assert.equal(await count(page, 'runtime.windowStartDrag'), 1);
  });

  it('checks for updates on request and says so when offline', async (t) => {
    const { page } = await openLauncherPage(t, { clock: 'paused' });
    await page.clock.runFor(500);
    await waitForReady(page);
    // Past the first update poll (5 s) and its "Up to date" (3 s more).
    await page.clock.runFor(9000);
    assert.equal(await page.locator('#titlebarUpdate').innerText(), 'Check');
    await page.click('#titlebarUpdate');
    await page.waitForFunction(() => document.getElementById('titlebarUpdate').textContent === 'Up to date');
    await page.clock.runFor(3000);
    assert.equal(await page.locator('#titlebarUpdate').innerText(), 'Check');
    await page.evaluate(() => window.talvoFake.fail('CheckForUpdate', 'offline'));
    await page.click('#titlebarUpdate');
    await page.waitForFunction(() => document.getElementById('titlebarUpdate').textContent === 'Offline — retry');
    assert.equal(await page.isEnabled('#titlebarUpdate'), true);
  });

  it('opens the developer tools on Ctrl+Shift+I, once per press', async (t) => {
    const { page } = await openLauncherPage(t);
    await waitForReady(page);
    await page.focus('#loginEmail');
    await page.keyboard.down('Control');
    await page.keyboard.down('Shift');
    await page.keyboard.down('KeyI');
    await page.dispatchEvent('#loginEmail', 'keydown', { key: 'I', ctrlKey: true, shiftKey: true, repeat: true });
    await page.keyboard.up('KeyI');
    await page.keyboard.up('Shift');
    await page.keyboard.up('Control');
    await page.waitForTimeout(100);
    assert.equal(await count(page, 'OpenDeveloperTools'), 1);
    assert.equal(await page.inputValue('#loginEmail'), '');
  });
});

describe('links and map editors', () => {
  it('opens web addresses directly and site paths through the hand-off', async (t) => {
    const { page, callsTo } = await dashboard(t, PLAYER);
    await page.click('#androidButton');
    await page.evaluate(() => document.querySelector('section[data-view="home"]').insertAdjacentHTML('beforeend',
      '<button id="profileLink" data-href="/user/profile#discord">Profile</button>'));
    await page.click('#profileLink');
    await page.click('#logoutButton');
    await waitForPane(page, 'login');
    await page.click('#forgotPasswordLink');
    await page.click('#webHostLink');
    await page.waitForFunction(() => window.talvoFake.callsTo('OpenExternal').length === 3);
    assert.deepEqual(await callsTo('OpenExternal'), [
      ['https://api.talvo.test/Talvo.apk'], ['https://talvo.test/forgot-password'], ['https://talvo.test'],
    ]);
    assert.deepEqual(await callsTo('OpenWithHandoff'), [['/user/profile#discord']]);
  });

  it('launches one map editor at a time and reports the outcome', async (t) => {
    const { page, callsTo } = await dashboard(t, STAFF, {
      setup: () => {
        let release;
        window.talvoFake.answer('LaunchMapEditor', (id) => {
          if (id === 'rspsi') throw new Error('no Java 17 runtime found');
          return new Promise((resolve) => {
            release = resolve;
          });
        });
        window.releaseEditor = (value) => release(value);
      },
    });
    await page.click('.nav-folder-toggle[aria-controls="mapEditorFolder"]');
    await page.click('[data-map-editor="talvo"]');
    assert.equal(await page.locator('#mapEditorStatus').innerText(), 'Opening Talvo Map Editor (2D)…');
    await page.click('[data-map-editor="rspsi"]', { force: true }); // ignored while the first launch runs
    assert.deepEqual(await callsTo('LaunchMapEditor'), [['talvo']]);
    await page.evaluate(() => window.releaseEditor(true));
    await page.waitForFunction(() => document.getElementById('mapEditorStatus').textContent === 'Started Talvo Map Editor (2D).');
    await page.click('[data-map-editor="rspsi"]');
    await page.waitForFunction(() => document.getElementById('mapEditorStatus').textContent === 'no Java 17 runtime found');
    assert.equal(await page.getAttribute('[data-map-editor="talvo"]', 'aria-disabled'), null);
  });
});

describe('native events', () => {
  it('signs in when a deep link arrives on the sign-in pane', async (t) => {
    const { page, emit } = await openLauncherPage(t);
    await waitForReady(page);
    assert.equal(await pane(page), 'login');
    await page.evaluate((user) => window.talvoFake.answer('ConsumeDeepLink', { success: true, user }), PLAYER);
    await emit('deep-link:ready', {});
    await waitForPane(page, 'dashboard');
  });
});
