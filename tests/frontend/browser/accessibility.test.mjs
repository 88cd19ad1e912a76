// Every pane and view in both schemes of the default look, against the fake
// backend: axe-core finds nothing serious or critical, control borders and
// the primary buttons' text reach the WCAG AA contrast, and screenshots at
// the three window sizes go to the artefacts.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { applyScheme } from '../support/appearance.mjs';
import { seriousFindings } from '../support/axe.mjs';
import { contrastShortfalls } from '../support/contrast.mjs';
import {
  PLAYER, openDashboard, openLauncherPage, signInPage, startBrowser, stopBrowser, waitForReady,
} from '../support/browser.mjs';

before(startBrowser);
after(stopBrowser);

const SIZES = [[1024, 700], [1280, 800], [1920, 1080]];
const SCHEME_NAMES = ['dark', 'light'];

// A user who sees every entry of the sidebar.
const EVERYONE = Object.freeze({
  ...PLAYER,
  permissions: ['launcher.spotify', 'view-admin', 'view client logs', 'game.admin-panel', 'game.shop.manage-stock',
    'game.cachemanager', 'game.devtools', 'game.drops.manage'],
});

// Audits what shows in both schemes and stores its screenshots; returns the
// findings, each prefixed with the pane and scheme.
async function checkPane(opened, name) {
  const { page, screenshot } = opened;
  const findings = [];
  await page.mouse.move(0, 0); // no hover styles on what was clicked last
  for (const scheme of SCHEME_NAMES) {
    await applyScheme(page, scheme);
    await page.setViewportSize({ width: 1024, height: 700 });
    findings.push(...(await seriousFindings(page)).map((finding) => `${name} (${scheme}): ${finding}`));
    for (const [width, height] of SIZES) {
      await page.setViewportSize({ width, height });
      await screenshot(`page-${name}-${scheme}-${width}x${height}`);
    }
  }
  await page.setViewportSize({ width: 1024, height: 700 });
  return findings;
}

describe('accessibility audit', () => {
  it('finds nothing serious on the sign-in pane, its two-factor step and the pairing card', async (t) => {
    const opened = await signInPage(t, {
      setup: () => window.talvoFake.answer('Login', {
        success: false, needs_2fa: true, challenge: 'ch-1', two_factor_methods: { device_key: true, authenticator: true, recovery: true },
      }),
    });
    const { page } = opened;
    const findings = await checkPane(opened, 'sign-in');
    await page.fill('#loginEmail', 'protected@talvo.test');
    await page.fill('#loginPassword', 'protected-demo-pass');
    await page.click('#loginSubmit');
    await page.waitForSelector('#twofaChoice:not(.hide)');
    await page.click('#methodRecovery');
    findings.push(...(await checkPane(opened, 'two-factor')));
    await page.click('#backToPasswordButton');
    await page.click('#browserSignInButton');
    await page.waitForSelector('#pairCard:not(.hide)');
    findings.push(...(await checkPane(opened, 'pairing')));
    assert.deepEqual(findings, []);
  });

  it('finds nothing serious on the updating pane: the repair screen and maintenance', async (t) => {
    const repair = await openLauncherPage(t, { setup: () => window.talvoFake.answer('Version', '3.1') });
    await waitForReady(repair.page, 'failed');
    const findings = await checkPane(repair, 'repair');
    const maintenance = await openLauncherPage(t, {
      setup: () => window.talvoFake.answer('CheckForUpdate', {
        current_version: '3.10', server_version: '3.10', needs_update: false, maintenance: true, maintenance_message: 'Back at 14:00 UTC.',
      }),
    });
    await waitForReady(maintenance.page);
    findings.push(...(await checkPane(maintenance, 'maintenance')));
    assert.deepEqual(findings, []);
  });

  it('finds nothing serious on any view of the dashboard, the collapsed sidebar included', async (t) => {
    const opened = await openDashboard(t, EVERYONE, {
      setup: () => window.talvoFake.answer('GetLauncherStatus', {
        version: '3.10', maintenance: false, motd: 'Double experience all weekend.', android_url: 'https://api.talvo.test/Talvo.apk',
        client_version: '1.4.2', client_size: 52428800,
      }),
    });
    const { page } = opened;
    const views = await page.$$eval('main.main > section.view', (sections) => sections.map((section) => section.dataset.view));
    const findings = [];
    for (const view of views) {
      const entry = page.locator(`.sidebar [data-view="${view}"]`);
      if (!(await entry.isVisible())) {
        await page.locator('.nav-folder', { has: page.locator(`[data-view="${view}"]`) }).locator('.nav-folder-toggle').click();
      }
      await entry.click();
      // Views load their parts on first opening: audit the loaded view.
      await page.locator(`section.view.active[data-view="${view}"]:not([data-parts])`).waitFor();
      findings.push(...(await checkPane(opened, `view-${view}`)));
    }
    await page.click('.sidebar [data-view="home"]');
    await page.click('#sidebarCollapse');
    await page.click('.nav-folder-toggle[aria-controls="npcFolder"]');
    findings.push(...(await checkPane(opened, 'sidebar-collapsed')));
    assert.deepEqual(findings, []);
  });
});

describe('two-factor dialog', () => {
  it('finds nothing serious in the open dialog: enrolment with its QR code, and the recovery codes', async (t) => {
    const opened = await openDashboard(t, PLAYER);
    const { page } = opened;
    await page.click('.sidebar [data-view="account"]');
    await page.waitForSelector('#accountSessions > li');
    await page.click('#accountTwofaEnable');
    await page.waitForFunction(() => document.querySelector('#twofaQR img')?.complete);
    await page.fill('#twofaConfirmCode', '12345');
    await page.click('#twofaConfirm'); // its error line shows too
    await page.waitForSelector('#twofaModalError:not(.hide)');
    const findings = await checkPane(opened, 'twofa-enrol');
    await page.fill('#twofaConfirmCode', '123456');
    await page.click('#twofaConfirm');
    await page.waitForSelector('#twofaStepCodes:not(.hide)');
    findings.push(...(await checkPane(opened, 'twofa-codes')));
    assert.deepEqual(findings, []);
  });
});

describe('names of the sign-in controls', () => {
  it('names the fields and the check box by their labels alone, ticked or not', async (t) => {
    const { page } = await signInPage(t);
    for (const [role, name] of [['textbox', 'Email'], ['textbox', 'Password'], ['checkbox', 'Remember me']]) {
      assert.equal(await page.getByRole(role, { name, exact: true }).count(), 1, `${role} "${name}"`);
    }
    await page.click('#rememberCheck');
    assert.equal(await page.getByRole('checkbox', { name: 'Remember me', exact: true, checked: true }).count(), 1);
  });
});

describe('contrast of controls', () => {
  it('gives control borders 3:1 and the primary buttons\' text 4.5:1 in both schemes', async (t) => {
    const { page } = await signInPage(t);
    const checks = [
      { what: 'e-mail field border', selector: '#loginEmail', property: 'borderTopColor', behind: '#loginCard', minimum: 3 },
      { what: 'password field border', selector: '#loginPassword', property: 'borderTopColor', behind: '#loginCard', minimum: 3 },
      { what: 'Remember me box border', selector: '#rememberCheck', property: 'borderTopColor', behind: '#loginCard', minimum: 3 },
      { what: 'Sign in button text', selector: '#loginSubmit', property: 'color', behind: '#loginCard', minimum: 4.5 },
    ];
    assert.deepEqual(await contrastShortfalls(page, checks), []);
  });

  it('gives the Play button\'s text 4.5:1 on its gold in both schemes', async (t) => {
    const { page } = await openDashboard(t, PLAYER);
    const checks = [{ what: 'Play button text', selector: '#playButton', property: 'color', behind: '.play-card', minimum: 4.5 }];
    assert.deepEqual(await contrastShortfalls(page, checks), []);
  });
});
