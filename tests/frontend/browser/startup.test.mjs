// The page's start in a browser against the fake backend: the way to the
// sign-in pane, a kept sign-in, maintenance, a needed update and the repair
// screen of a failed start.
// Functions passed to the page run there.
/* global window, document, MutationObserver */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import {
  PLAYER, openLauncherPage, pane, startBrowser, stopBrowser, waitForPane, waitForReady,
} from '../support/browser.mjs';

const text = (page, selector) => page.locator(selector).innerText();

before(startBrowser);
after(stopBrowser);

describe('page start', () => {
  it('builds the page and reaches the sign-in pane with the remembered e-mail', async (t) => {
    const { page, errors, callsTo, screenshot } = await openLauncherPage(t, {
      setup: () => window.talvoFake.answer('LoadConfig', { username: 'player@talvo.test', remember_me: true }),
    });
    await waitForReady(page);
    assert.equal(await pane(page), 'login');
    assert.equal(await page.inputValue('#loginEmail'), 'player@talvo.test');
    assert.equal(await page.getAttribute('#rememberCheck', 'aria-checked'), 'true');
    for (const id of ['#titlebarVersion', '#sidebarVersion', '#loginVersion']) assert.match(await text(page, id), /^v3\.10/);
    assert.equal(await text(page, '#webHostLink'), 'talvo.test');
    // One section per view, in the order of the view list.
    const views = await page.$$eval('#paneDashboard main.main > section.view', (sections) => sections.map((s) => s.dataset.view));
    assert.equal(views.length, 22);
    assert.deepEqual(views.slice(0, 4), ['home', 'news', 'account', 'support']);
    assert.equal(views.at(-1), 'settings');
    // A deep link is tried before the kept token, and both before the form.
    const order = await page.evaluate(() => window.talvoFake.calls.map((call) => call.method));
    assert.ok(order.indexOf('Version') < order.indexOf('CheckForUpdate'));
    assert.ok(order.indexOf('ConsumeDeepLink') < order.indexOf('RevalidateStoredToken'));
    assert.deepEqual(await callsTo('LogFrontendError'), []);
    // The update button is live once the start has finished.
    assert.equal(await page.isEnabled('#titlebarUpdate'), true);
    assert.deepEqual(errors, []);
    await screenshot('page-sign-in');
  });

  // Every source a marked icon image ever had: the one it entered the page
  // with and each one it was pointed away from. An image loads its source
  // as soon as it has one, so each entry here is a load.
  function recordIconSources() {
    window.iconSources = [];
    const isIcon = (node) => node.nodeType === 1 && node.matches('img[data-talvo-app-icon]');
    new MutationObserver((records) => {
      for (const record of records) {
        if (record.type === 'attributes' && isIcon(record.target)) window.iconSources.push(record.oldValue);
        for (const node of record.addedNodes) {
          if (node.nodeType !== 1) continue;
          for (const image of [node, ...node.querySelectorAll('img')]) if (isIcon(image)) window.iconSources.push(image.getAttribute('src'));
        }
      }
    }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['src'], attributeOldValue: true });
  }

  it('gives the icon images of the start the season\'s picture before they enter the page', async (t) => {
    const seasons = [[new Date(2026, 11, 17, 12), 'winter'], [new Date(2026, 9, 1, 12), 'halloween']];
    for (const [date, season] of seasons) {
      const { page, errors } = await openLauncherPage(t, {
        beforeLoad: async (page) => {
          await page.clock.install({ time: date });
          await page.addInitScript(recordIconSources);
        },
      });
      await waitForReady(page);
      const sources = await page.evaluate(() => window.iconSources);
      // The title bar, the sidebar and the home view, each loaded once.
      assert.equal(sources.length, 3, `${season}: ${sources.join(', ')}`);
      for (const source of sources) assert.equal(source, `assets/icons/${season}.png`);
      assert.deepEqual(errors, []);
    }
  });

  it('goes straight to the dashboard with a kept sign-in and opens the last tab', async (t) => {
    const { page, callsTo } = await openLauncherPage(t, {
      arg: PLAYER,
      setup: (user) => {
        window.talvoFake.answer('RevalidateStoredToken', { success: true, user, two_factor_methods: {} });
        window.talvoFake.answer('LastTab', 'news');
      },
    });
    await waitForPane(page, 'dashboard');
    await page.waitForFunction(() => document.querySelector('section.view.active')?.dataset.view === 'news');
    assert.equal(await page.inputValue('#loginEmail'), 'player@talvo.test');
    assert.equal(await text(page, '#homeGreetingName'), 'Demo Player');
    await page.waitForFunction(() => window.talvoFake.callsTo('RunPostLoginFlow').length === 1);
    assert.equal((await callsTo('ShowPrivacyNoticeIfNeeded')).length, 1);
    assert.equal((await callsTo('ObserveDevice')).length, 1);
    assert.deepEqual(await callsTo('SetLastTab'), [['news']]);
    assert.equal(await page.getAttribute('.sidebar [data-view="news"]', 'class'), 'nav-item active');
  });

  it('stops on the updating pane when the start-up check reports maintenance', async (t) => {
    const { page, callsTo } = await openLauncherPage(t, {
      setup: () => window.talvoFake.answer('CheckForUpdate', {
        current_version: '3.10', server_version: '3.10', needs_update: false, maintenance: true,
        maintenance_message: 'Back at 14:00 UTC.',
      }),
    });
    await waitForReady(page);
    assert.equal(await pane(page), 'updating');
    assert.equal(await text(page, '#updatingTitle'), 'Server maintenance');
    assert.equal(await text(page, '#updatingDetail'), 'Back at 14:00 UTC.');
    // Neither the sign-in pane nor the dashboard is built.
    assert.equal(await page.locator('#paneLogin').count(), 0);
    assert.equal(await page.locator('section.view').count(), 0);
    assert.deepEqual(await callsTo('RevalidateStoredToken'), []);
    assert.deepEqual(await callsTo('GetLauncherStatus'), []);
  });

  it('tries a needed update, and goes on to sign-in when it fails', async (t) => {
    const { page, callsTo } = await openLauncherPage(t, {
      setup: () => {
        // Only the start-up check answers: the title bar must keep what it
        // found without the later status refresh putting it back.
        let checks = 0;
        window.talvoFake.answer('CheckForUpdate', () => {
          checks += 1;
          return checks === 1
            ? { current_version: '3.10', server_version: '3.11', needs_update: true, maintenance: false }
            : new Promise(() => {});
        });
      },
    });
    await page.waitForFunction(() => document.getElementById('updatingTitle')?.textContent === 'Update failed');
    assert.equal(await text(page, '#updatingDetail'), 'Continuing with current version…');
    assert.equal(await pane(page), 'updating');
    await waitForPane(page, 'login');
    assert.equal((await callsTo('PerformSelfUpdate')).length, 1);
    await page.waitForFunction(() => (window.talvoFake.callsTo('CheckForUpdate').length === 2));
    assert.equal(await text(page, '#loginVersion'), 'v3.10');
    assert.equal(await text(page, '#titlebarVersion'), 'v3.10 → v3.11');
    assert.equal(await text(page, '#titlebarUpdate'), 'Update now');
  });

  const repairCases = [
    {
      what: 'a launcher version with one digit after the point',
      setup: () => window.talvoFake.answer('Version', '3.1'),
      title: 'Launcher connection unavailable',
      detail: 'Restart the launcher. If the connection still fails, reinstall the Talvo Launcher package, or download it again from talvo.test.',
      logged: [],
    },
    {
      what: 'a fragment that cannot be fetched after connecting',
      beforeLoad: (page) => page.route('**/views/_sidebar.html', (route) => route.fulfill({ status: 404, body: 'gone' })),
      title: 'Launcher startup failed',
      detail: 'Close the launcher and download the current release again from talvo.test.',
      logged: [['fetch views/_sidebar.html: 404']],
    },
  ];
  for (const { what, setup, beforeLoad, title, detail, logged } of repairCases) {
    it(`shows the repair screen on ${what}`, async (t) => {
      const { page, callsTo, screenshot } = await openLauncherPage(t, { setup, beforeLoad });
      await waitForReady(page, 'failed');
      assert.equal(await pane(page), 'updating');
      assert.equal(await text(page, '#updatingTitle'), title);
      assert.equal(await text(page, '#updatingDetail'), detail);
      assert.equal(await text(page, '#updatingPercent'), 'REPAIR REQUIRED'); // drawn in capitals
      assert.equal(await page.textContent('#updatingPercent'), 'Repair required');
      assert.equal(await text(page, '#updatingFooter'),
        'The launcher could not finish starting. Sign-in is unavailable until it reconnects.');
      assert.equal(await page.$eval('#updatingBar', (bar) => bar.style.width), '0%');
      assert.deepEqual(await callsTo('LogFrontendError'), logged);
      if (logged.length === 0) await screenshot('page-repair');
    });
  }

  it('tells a Linux player what to do and offers Retry and the web site', async (t) => {
    const { page, callsTo } = await openLauncherPage(t, {
      setup: () => {
        // The first start gets a bad version; the one after Retry connects.
        if (!window.sessionStorage.getItem('retried')) window.talvoFake.answer('Version', '3.1');
      },
    });
    await waitForReady(page, 'failed');
    const screen = await page.locator('#paneUpdating').innerText();
    assert.doesNotMatch(screen, /Windows/);
    assert.match(screen, /reinstall the Talvo Launcher package/);
    assert.equal(await page.locator('#repairRetry').isVisible(), true);
    const open = page.locator('#repairDownload');
    assert.equal(await open.innerText(), 'Open talvo.test');
    await open.click();
    await page.waitForFunction(() => window.talvoFake.callsTo('OpenExternal').length === 1);
    assert.deepEqual(await callsTo('OpenExternal'), [['https://talvo.test']]);
    await page.evaluate(() => window.sessionStorage.setItem('retried', '1'));
    await Promise.all([page.waitForEvent('load'), page.click('#repairRetry')]);
    await waitForReady(page);
    assert.equal(await pane(page), 'login');
  });

  it('offers no web-site button when nothing can open a browser', async (t) => {
    const { page } = await openLauncherPage(t, { clock: 'paused', setup: () => window.talvoFake.disconnect() });
    await page.waitForSelector('#updatingTitle');
    await page.clock.runFor(5100);
    await waitForReady(page, 'failed');
    assert.equal(await page.locator('#repairRetry').isVisible(), true);
    assert.equal(await page.locator('#repairDownload').isVisible(), false);
  });

  it('gives up after five seconds when the native side never appears', async (t) => {
    const { page } = await openLauncherPage(t, { clock: 'paused', setup: () => window.talvoFake.disconnect() });
    await page.waitForSelector('#updatingTitle');
    await page.clock.runFor(4900);
    assert.equal(await page.evaluate(() => document.body.dataset.ready), undefined);
    await page.clock.runFor(200);
    await waitForReady(page, 'failed');
    assert.equal(await text(page, '#updatingTitle'), 'Launcher connection unavailable');
  });
});
