// What the page loads when: before its first native call only the modules
// of the updating pane and the title bar, all asked for by the document
// itself, and the call goes out while the first fragments load; a dashboard
// view's fragment, stylesheets and module the first time the view opens,
// complete and passing the accessibility audit; and the sign-in pane looks
// the same whether or not every view has been loaded.
// Functions passed to the page run there.
/* global window, document, DOMParser */
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { applyScheme, settle } from '../support/appearance.mjs';
import { seriousFindings } from '../support/axe.mjs';
import {
  PLAYER, openDashboard, openLauncherPage, pane, signInPage, startBrowser, stopBrowser, waitForReady,
} from '../support/browser.mjs';

const frontend = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../frontend');
const { BUILT_AT_START, VIEW_LIST, viewParts } = await import(path.join(frontend, 'js/views.js'));

before(startBrowser);
after(stopBrowser);

// A user who sees every entry of the sidebar.
const EVERYONE = Object.freeze({
  ...PLAYER,
  permissions: ['launcher.spotify', 'view-admin', 'view client logs', 'game.admin-panel', 'game.shop.manage-stock',
    'game.cachemanager', 'game.devtools', 'game.drops.manage'],
});

const pagePaths = (page) => page.evaluate(() => performance.getEntriesByType('resource')
  .map((entry) => new URL(entry.name).pathname.slice(1)));

// The outline of a view's section, its top-level children as tag.class,
// from its fragment file and from the page.
async function fragmentOutline(page, view) {
  const markup = await readFile(path.join(frontend, 'views', `${view}.html`), 'utf8');
  return page.evaluate((text) => {
    const section = new DOMParser().parseFromString(text, 'text/html').querySelector('section.view');
    return [...section.children].map((child) => `${child.localName}.${child.className}`);
  }, markup);
}

const shownOutline = (page, view) => page.$eval(`section.view[data-view="${view}"]`,
  (section) => [...section.children].map((child) => `${child.localName}.${child.className}`));

async function openView(page, view) {
  const entry = page.locator(`.sidebar [data-view="${view}"]`);
  if (!(await entry.isVisible())) {
    await page.locator('.nav-folder', { has: page.locator(`[data-view="${view}"]`) }).locator('.nav-folder-toggle').click();
  }
  await entry.click();
}

describe('start-up loading', () => {
  it('asks the native side first with only the updating pane\'s and the title bar\'s parts loaded', async (t) => {
    const { page } = await openLauncherPage(t, {
      setup: () => window.talvoFake.answer('Version', () => {
        window.loadedAtFirstCall ??= performance.getEntriesByType('resource').map((entry) => new URL(entry.name).pathname.slice(1));
        return '3.10';
      }),
    });
    await waitForReady(page);
    const early = await page.evaluate(() => window.loadedAtFirstCall);
    assert.ok(early.includes('js/updating-pane.js') && early.includes('js/titlebar.js'), early.join(' '));
    const tooEarly = early.filter((file) => (file.startsWith('views/') && !file.startsWith('views/_titlebar') && !file.startsWith('views/_updating')) ||
      ['js/dashboard-start.js', 'js/home.js', 'js/sign-in.js', 'js/account/account-view.js', 'js/sidebar.js', 'vendor/qrcode.js',
        'css/editors.css', 'css/settings.css', 'css/map.css', 'css/texture.css', 'css/sprite.css'].includes(file));
    assert.deepEqual(tooEarly, []);
    // By the end of the start the sign-in pane and the views built at start
    // are in, and none of the others.
    const loaded = await pagePaths(page);
    for (const file of ['js/dashboard-start.js', 'views/_login.html', ...BUILT_AT_START.map((view) => `views/${view}.html`)]) {
      assert.ok(loaded.includes(file), `${file} was not loaded`);
    }
    const lazy = VIEW_LIST.filter((view) => !BUILT_AT_START.includes(view));
    assert.deepEqual(lazy.filter((view) => loaded.includes(`views/${view}.html`)), []);
    assert.deepEqual(await page.$$eval('main.main > section.view[data-parts="pending"]', (sections) => sections.map((s) => s.dataset.view)), lazy);
  });

  it('asks for the version while the first fragments still load, and ends the start once they are in', async (t) => {
    let askedWhileHeld = null;
    const { page, errors } = await openLauncherPage(t, {
      // The title bar's fragment is held back until the page has called the
      // native side (at most five seconds, so a page that waits for the
      // fragment first still ends).
      beforeLoad: (page) => page.route('**/views/_titlebar.html', async (route) => {
        askedWhileHeld = await page.waitForFunction(() => window.talvoFake.callsTo('Version').length > 0, null, { timeout: 5000 })
          .then(() => true, () => false);
        await route.continue();
      }),
    });
    await waitForReady(page);
    assert.equal(askedWhileHeld, true);
    assert.equal(await pane(page), 'login');
    assert.match(await page.locator('#titlebarVersion').innerText(), /^v3\.10/);
    assert.deepEqual(errors, []);
  });

  it('has every module of the first call asked for by the document itself', async (t) => {
    const { page } = await openLauncherPage(t, {
      setup: () => window.talvoFake.answer('Version', () => {
        window.modulesAtFirstCall ??= performance.getEntriesByType('resource')
          .filter((entry) => entry.name.endsWith('.js'))
          .map(({ name, startTime, responseEnd }) => ({ file: new URL(name).pathname.slice(1), startTime, responseEnd }));
        return '3.10';
      }),
    });
    await waitForReady(page);
    const modules = await page.evaluate(() => window.modulesAtFirstCall);
    const app = modules.find(({ file }) => file === 'js/app.js');
    const imported = modules.filter(({ file }) => file !== 'js/app.js');
    assert.ok(app && imported.length >= 10, modules.map(({ file }) => file).join(', '));
    // An import found in app.js's source can only be asked for once that
    // source has arrived; a preloaded module is asked for before.
    assert.deepEqual(imported.filter(({ startTime }) => startTime >= app.responseEnd).map(({ file }) => file), []);
  });
});

describe('views loaded on first opening', () => {
  it('opens every view complete, styled and passing the audit, and loads it only once', async (t) => {
    const { page, errors } = await openDashboard(t, EVERYONE);
    await applyScheme(page, 'dark');
    const findings = [];
    for (const view of VIEW_LIST) {
      await openView(page, view);
      const section = page.locator(`main.main > section.view.active[data-view="${view}"]:not([data-parts])`);
      await section.waitFor();
      assert.deepEqual(await shownOutline(page, view), await fragmentOutline(page, view), view);
      // Its stylesheets are in and applied before it shows.
      const styles = await page.evaluate(() => [...document.styleSheets].map((sheet) => sheet.href && new URL(sheet.href).pathname.slice(1)));
      for (const file of viewParts(view).styles) assert.ok(styles.includes(file), `${view}: ${file} not applied`);
      await settle(page);
      findings.push(...(await seriousFindings(page)).map((finding) => `${view}: ${finding}`));
    }
    assert.deepEqual(findings, []);
    // A second round fetches nothing again.
    const fetched = (await pagePaths(page)).filter((file) => file.startsWith('views/'));
    await openView(page, 'news');
    await openView(page, 'settings');
    assert.deepEqual((await pagePaths(page)).filter((file) => file.startsWith('views/')), fetched);
    assert.equal(fetched.length, new Set(fetched).size, 'a fragment was fetched twice');
    assert.deepEqual(errors, []);
  });

  it('hides the gated parts of a view loaded after the sign-in', async (t) => {
    const { page } = await openDashboard(t, PLAYER, {
      beforeLoad: (page) => page.route('**/views/news.html', (route) => route.fulfill({
        contentType: 'text/html',
        body: '<section class="view" data-view="news"><h1>News</h1><p id="staffOnly" data-requires-permission="view-admin">staff</p></section>',
      })),
    });
    await openView(page, 'news');
    await page.locator('section.view[data-view="news"]:not([data-parts])').waitFor();
    assert.equal(await page.locator('#staffOnly').isVisible(), false);
  });

  it('tries a view whose fragment failed again at the next opening', async (t) => {
    let failures = 1;
    const { page } = await openDashboard(t, PLAYER, {
      beforeLoad: (page) => page.route('**/views/news.html', (route) => (failures-- > 0 ? route.fulfill({ status: 500, body: '' }) : route.continue())),
    });
    await openView(page, 'news');
    await page.waitForFunction(() => performance.getEntriesByType('resource').some((entry) => entry.name.endsWith('/views/news.html')));
    assert.equal(await page.getAttribute('section.view[data-view="news"]', 'data-parts'), 'pending');
    await openView(page, 'home');
    await openView(page, 'news');
    await page.locator('section.view.active[data-view="news"]:not([data-parts]) h1').waitFor();
  });

  it('moves the focus to the heading of a remembered tab that loads after the sign-in', async (t) => {
    const { page } = await openLauncherPage(t, {
      arg: PLAYER,
      setup: (user) => {
        window.talvoFake.answer('RevalidateStoredToken', { success: true, user, two_factor_methods: {} });
        window.talvoFake.answer('LastTab', 'support');
      },
    });
    await page.waitForFunction(() => document.activeElement?.closest('section.view')?.dataset.view === 'support');
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'H1');
  });
});

describe('sign-in pane', () => {
  it('looks the same before and after every view\'s parts have loaded', async (t) => {
    const { page } = await signInPage(t);
    await page.evaluate(() => document.fonts.ready);
    const pane = page.locator('#paneLogin');
    const before = await pane.screenshot({ animations: 'disabled' });
    await page.evaluate(async (views) => {
      const { loadViewParts } = await import(new URL('js/view-parts.js', document.baseURI).href);
      await Promise.all(views.map((view) => loadViewParts(view, document.querySelector(`section.view[data-view="${view}"]`))));
    }, VIEW_LIST);
    assert.equal(await page.locator('section.view[data-parts]').count(), 0);
    await page.evaluate(() => document.fonts.ready);
    const afterLoading = await pane.screenshot({ animations: 'disabled' });
    assert.ok(before.equals(afterLoading), 'the sign-in pane changed once the views\' parts were loaded');
  });
});
