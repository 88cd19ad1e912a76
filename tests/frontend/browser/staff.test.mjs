// The admin and server views against the fake backend: the state card and
// counters, the cards' hand-off pages, the players table with its gated
// kick and ban buttons and their prompts, the maintenance switch (a cancelled
// message changes nothing), the broadcast; the 5-second refresh only while
// the view shows (fake clock); and the audit (axe, contrast) in both schemes
// with screenshots at the three window sizes.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { openDashboard, startBrowser, stopBrowser } from '../support/browser.mjs';
import { contrastShortfalls } from '../support/contrast.mjs';
import { auditAtEverySize } from '../support/view-audit.mjs';

before(startBrowser);
after(stopBrowser);

const ALL_STAFF = [
  'view-admin', 'game.admin-panel', 'game.command.kick', 'game.moderation.punish', 'game.moderation.permanent-ban',
  'game.live-sync',
];
const staffUser = (permissions = ALL_STAFF) => ({
  id: 1002, name: 'Demo Staff', email: 'staff@talvo.test', game_username: 'demostaff', roles: ['server-admin'],
  effective_role: 'server-admin', permissions, authority_version: '1', active: true,
});

// The staff console's answers, installed before the page runs.
function staffAnswers() {
  const players = [
    { username: 'Aldric', x: 3222, y: 3218, height: 0, combat_level: 88, rank: 'player', authority_version: '1' },
    { username: 'Brynja', x: 3093, y: 3493, height: 1, combat_level: 126, rank: 'moderator', authority_version: '1' },
    { username: '<i>Corvin</i>', x: 2964, y: 3378, height: 0, combat_level: 42, rank: 'server-admin', authority_version: '1' },
  ];
  const fake = window.talvoFake;
  fake.answer('GetServerState', () => ({
    game_server_up: true, cache_cdn_up: true, online_players: players.length, game_uptime_s: 2 * 86400 + 5 * 3600,
    fetched_at: '2026-12-16T19:04:05Z',
  }));
  fake.answer('GetAdminStats', {
    open_appeals: 3, active_bans: 1, client_logs_today: 42, permissions_count: 14, roles_count: 6,
    diagnostic_bundles: 1, versions: { client: '1.4.2', android: '2.0.7', launcher_next: '3.10' },
    fetched_at: '2026-12-16T19:04:05Z',
  });
  fake.answer('GetLivePlayers', () => structuredClone(players));
  fake.answer('KickPlayer', (name) => {
    players.splice(players.findIndex((p) => p.username === name), 1);
    return `${name} was kicked.`;
  });
  fake.answer('BanPlayer', () => null);
  fake.answer('SetMaintenance', () => null);
  fake.answer('BroadcastMOTD', () => null);
}

// Answers the page's dialogs in the order given (more may be added later): a
// string answers a prompt, true accepts, false or nothing left dismisses;
// every dialog's type and text is kept in `seen`.
function scriptDialogs(page, answers = []) {
  const seen = [];
  page.on('dialog', (dialog) => {
    seen.push(`${dialog.type()}: ${dialog.message()}`);
    const answer = answers.shift();
    if (answer === false || answer === undefined) dialog.dismiss().catch(() => {});
    else dialog.accept(typeof answer === 'string' ? answer : undefined).catch(() => {});
  });
  return { seen, answers };
}

// Runs the paused clock on in small steps until `method` was called more
// than `before` times (the view's parts load over the network first).
async function runUntilCalled(page, callsTo, method, before) {
  for (let step = 0; step < 200; step += 1) {
    if ((await callsTo(method)).length > before) return;
    await page.clock.runFor(10);
  }
  throw new Error(`${method} was never called`);
}

async function openView(t, name, { user = staffUser(), clock, extra } = {}) {
  const opened = await openDashboard(t, user, { clock, setup: staffAnswers });
  if (extra) await opened.page.evaluate(extra);
  await opened.page.click(`.sidebar [data-view="${name}"]`);
  return opened;
}

function rows(page) {
  return page.$$eval('#serverRows tr', (items) => items.map((row) => [...row.children].map((cell) => (
    cell.querySelector('button') ? [...cell.querySelectorAll('button:not(.hide)')].map((b) => b.textContent).join(' ')
      : `${cell.textContent}${cell.dataset.tone ? ` (${cell.dataset.tone})` : ''}`))));
}

describe('admin view', () => {
  it('shows the state and the counters; cards open their web pages', async (t) => {
    const { page, callsTo, errors } = await openView(t, 'admin');
    await page.waitForFunction(() => document.getElementById('adminAppeals')?.textContent.startsWith('3'));
    const texts = await page.evaluate(() => Object.fromEntries(['adminStatus', 'adminPlayers', 'adminUptime',
      'adminFreshness', 'adminVersions', 'adminAppeals', 'adminBans', 'adminLogs', 'adminBundles', 'adminPermissions']
      .map((id) => [id, document.getElementById(id).textContent])));
    assert.deepEqual(texts, {
      adminStatus: 'Online', adminPlayers: '3', adminUptime: '2d 5h', adminFreshness: 'Refreshed 19:04:05 UTC',
      adminVersions: 'v1.4.2 · v2.0.7 · v3.10', adminAppeals: '3 open appeals',
      adminBans: '1 active ban · login failures, fingerprints.', adminLogs: '42 today',
      adminBundles: '1 support bundle this week.', adminPermissions: '14 perms · 6 roles',
    });
    for (const card of await page.$$('[data-admin-link]')) await card.click();
    await page.waitForFunction(() => window.talvoFake.callsTo('OpenWithHandoff').length === 6);
    assert.deepEqual((await callsTo('OpenWithHandoff')).map(([path]) => path), ['/admin/versions',
      '/admin/trust-safety', '/admin/client-logs', '/admin/permissions', '/dashboard/commands', '/admin/world-map']);
    await page.click('#adminSupportBundle');
    await page.waitForFunction(() => document.querySelector('section.view.active').dataset.view === 'support');
    assert.deepEqual(errors, []);
  });

  it('says "Unavailable" where a call failed', async (t) => {
    const { page } = await openView(t, 'admin', {
      extra: () => {
        window.talvoFake.fail('GetServerState', 'offline');
        window.talvoFake.fail('GetAdminStats', 'offline');
      },
    });
    await page.waitForFunction(() => document.getElementById('adminPermissions')?.textContent === 'Unavailable');
    const texts = await page.evaluate(() => ['adminStatus', 'adminPlayers', 'adminVersions', 'adminAppeals', 'adminLogs',
      'adminFreshness'].map((id) => document.getElementById(id).textContent));
    assert.deepEqual(texts, ['Unavailable', '—', 'Unavailable', 'Unavailable', 'Unavailable', 'Refreshed —']);
  });

  it('asks for the state every 5 seconds only while a staff view shows', async (t) => {
    const { page, callsTo } = await openView(t, 'admin', { clock: 'paused' });
    await runUntilCalled(page, callsTo, 'GetServerState', 0);
    const count = async (method) => (await callsTo(method)).length;
    const opened = await count('GetServerState');
    assert.equal(opened, 1);
    await page.clock.runFor(60_000);
    assert.equal(await count('GetServerState') - opened, 12, 'twelve state requests a minute');
    assert.equal(await count('GetAdminStats'), 1, 'counters only on opening and Refresh');

    await page.click('.sidebar [data-view="server"]');
    await runUntilCalled(page, callsTo, 'GetLivePlayers', 0);
    const players = await count('GetLivePlayers');
    const states = await count('GetServerState');
    await page.clock.runFor(60_000);
    assert.equal(await count('GetServerState'), states, 'no state requests while the admin view is hidden');
    assert.equal(await count('GetLivePlayers') - players, 12);

    await page.click('.sidebar [data-view="settings"]');
    await page.clock.runFor(100);
    const hidden = await count('GetLivePlayers');
    await page.clock.runFor(60_000);
    assert.equal(await count('GetLivePlayers'), hidden, 'nothing while another view is open');
    assert.equal(await count('GetServerState'), states);
  });
});

describe('server view', () => {
  it('lists the players as text with the buttons the user may use', async (t) => {
    const { page } = await openView(t, 'server');
    await page.waitForSelector('#serverRows tr');
    assert.equal(await page.locator('#serverTotal').innerText(), '3 online');
    assert.deepEqual(await rows(page), [
      ['Aldric', 'player', '3222, 3218', '88', '—', 'Kick Ban'],
      ['Brynja', 'moderator (staff)', '3093, 3493 · h1', '126', '—', 'Kick Ban'],
      ['<i>Corvin</i>', 'server-admin (elevated)', '2964, 3378', '42', '—', 'Kick Ban'],
    ]);
    assert.equal(await page.locator('#serverRows i').count(), 0, 'no markup from the services');
    assert.equal(await page.locator('#serverMaintenance').isVisible(), true);
  });

  it('hides what the user may not do', async (t) => {
    const { page } = await openView(t, 'server', { user: staffUser(['game.command.kick']) });
    await page.waitForSelector('#serverRows tr');
    assert.deepEqual((await rows(page)).map((row) => row[5]), ['Kick', 'Kick', 'Kick']);
    assert.equal(await page.locator('#serverMaintenance').isVisible(), false);
    assert.equal(await page.locator('#serverMotd').isVisible(), false);
  });

  it('kicks after the confirmation and reloads the table', async (t) => {
    const { page, callsTo } = await openView(t, 'server');
    await page.waitForSelector('#serverRows tr');
    const { seen, answers } = scriptDialogs(page, [false, true]);
    await page.getByRole('button', { name: 'Kick Aldric' }).click();
    assert.deepEqual(await callsTo('KickPlayer'), [], 'a dismissed confirmation kicks nobody');
    await page.getByRole('button', { name: 'Kick Aldric' }).click();
    await page.waitForFunction(() => document.getElementById('serverTotal').textContent === '2 online');
    assert.deepEqual(await callsTo('KickPlayer'), [['Aldric']]);
    assert.deepEqual(seen, ['confirm: Kick Aldric from the game?', 'confirm: Kick Aldric from the game?']);

    await page.evaluate(() => window.talvoFake.fail('KickPlayer', 'this action requires the game.command.kick permission'));
    answers.push(true, true);
    await page.getByRole('button', { name: 'Kick Brynja' }).click();
    await page.waitForFunction(() => window.talvoFake.callsTo('KickPlayer').length === 2);
    await page.waitForFunction(() => !document.querySelector('[aria-label="Kick Brynja"]').disabled);
    assert.equal(seen.at(-1), 'alert: Kick failed: this action requires the game.command.kick permission');
    assert.equal(await page.getByRole('button', { name: 'Kick Brynja' }).innerText(), 'Kick');
  });

  it('bans with the hours, reason and confirmation; refuses hours outside the range', async (t) => {
    const { page, callsTo } = await openView(t, 'server');
    await page.waitForSelector('#serverRows tr');
    const { seen } = scriptDialogs(page, [
      '0', true, // refused: range message
      '', '', true, // permanent, default reason
      '12h', 'griefing', true,
      false, // cancelled at the hours
    ]);
    for (let i = 0; i < 4; i += 1) {
      await page.getByRole('button', { name: 'Ban Brynja' }).click();
      await page.waitForFunction(() => !document.querySelector('[aria-label="Ban Brynja"]')?.disabled);
    }
    await page.waitForFunction(() => window.talvoFake.callsTo('BanPlayer').length === 2);
    assert.deepEqual(await callsTo('BanPlayer'), [
      ['Brynja', 'Staff action via Server tab', 0],
      ['Brynja', 'griefing', 12],
    ]);
    assert.deepEqual(seen, [
      'prompt: Ban Brynja for how many hours? (blank = permanent)',
      'alert: Enter a number of hours (1–8760) or leave blank for permanent.',
      'prompt: Ban Brynja for how many hours? (blank = permanent)',
      'prompt: Reason (shown on appeal):',
      'confirm: Ban Brynja PERMANENTLY?',
      'prompt: Ban Brynja for how many hours? (blank = permanent)',
      'prompt: Reason (shown on appeal):',
      'confirm: Ban Brynja for 12 hours?',
      'prompt: Ban Brynja for how many hours? (blank = permanent)',
    ]);
  });

  it('maintenance: a cancelled message changes nothing; a message switches it on', async (t) => {
    const { page, callsTo } = await openView(t, 'server');
    await page.waitForSelector('#serverRows tr');
    const { seen } = scriptDialogs(page, [false, 'Back at six']);
    const maintenance = page.locator('#serverMaintenance');
    assert.equal(await maintenance.isChecked(), false);
    await maintenance.click();
    await page.waitForFunction(() => !document.getElementById('serverMaintenance').checked);
    assert.deepEqual(await callsTo('SetMaintenance'), [], 'a cancelled message sends nothing');
    const statuses = (await callsTo('GetLauncherStatus')).length;
    await page.evaluate(() => window.talvoFake.answer('GetLauncherStatus', () => ({
      version: '3.10', needs_update: false, maintenance: true, maintenance_text: 'Back at six', motd: '',
    })));
    await maintenance.click();
    await page.waitForFunction(() => window.talvoFake.callsTo('SetMaintenance').length === 1);
    assert.deepEqual(await callsTo('SetMaintenance'), [[true, 'Back at six']]);
    await page.waitForFunction((n) => window.talvoFake.callsTo('GetLauncherStatus').length > n, statuses);
    assert.deepEqual(seen, ['prompt: Maintenance message (shown on every launcher):',
      'prompt: Maintenance message (shown on every launcher):']);
  });

  it('a failed maintenance change flips the switch back; the broadcast reports', async (t) => {
    const { page, callsTo } = await openView(t, 'server');
    await page.waitForSelector('#serverRows tr');
    await page.evaluate(() => window.talvoFake.fail('SetMaintenance', 'services unavailable'));
    const { seen } = scriptDialogs(page, ['Soon', true, 'Double XP', true, false]);
    await page.locator('#serverMaintenance').click();
    await page.waitForFunction(() => !document.getElementById('serverMaintenance').checked
      && !document.getElementById('serverMaintenance').disabled);
    await page.click('#serverMotd');
    await page.waitForFunction(() => document.getElementById('serverMotd').textContent === 'Broadcast MOTD'
      && window.talvoFake.callsTo('BroadcastMOTD').length === 1);
    await page.click('#serverMotd');
    assert.deepEqual(await callsTo('BroadcastMOTD'), [['Double XP']]);
    assert.deepEqual(seen, [
      'prompt: Maintenance message (shown on every launcher):',
      'alert: Maintenance toggle failed: services unavailable',
      'prompt: New MOTD (broadcast to every launcher Home tab):',
      'alert: MOTD updated. Every launcher picks it up on its next /api/launcher poll (within 30s).',
      'prompt: New MOTD (broadcast to every launcher Home tab):',
    ]);
  });

  it('says so when nobody is online or the call failed', async (t) => {
    const { page } = await openView(t, 'server', { extra: () => window.talvoFake.answer('GetLivePlayers', []) });
    await page.waitForFunction(() => document.getElementById('serverTotal')?.textContent === '0 online');
    assert.equal(await page.locator('#serverEmpty').innerText(), 'No players online, or server is offline.');
    await page.evaluate(() => window.talvoFake.fail('GetLivePlayers', 'offline'));
    await page.click('#serverRefresh');
    await page.waitForFunction(() => document.getElementById('serverTotal').textContent === 'Unavailable');
    assert.equal(await page.locator('#serverEmpty').innerText(), 'Could not load live players. Try refreshing.');
  });
});

describe('staff views audit', () => {
  for (const name of ['admin', 'server']) {
    it(`${name}: nothing serious in either scheme, readable, and fits all three window sizes`, async (t) => {
      const { page, screenshot } = await openView(t, name);
      await page.waitForFunction((view) => (view === 'admin'
        ? document.getElementById('adminAppeals')?.textContent.startsWith('3')
        : document.querySelectorAll('#serverRows tr').length === 3), name);
      await page.mouse.move(0, 0);
      const checks = name === 'admin'
        ? [
          { what: 'card caption', selector: '#adminBans', property: 'color', behind: '.staff-card', minimum: 4.5 },
          { what: 'freshness', selector: '#adminFreshness', property: 'color', behind: '.staff-state', minimum: 4.5 },
        ]
        : [
          { what: 'staff rank', selector: '[data-tone="staff"]', property: 'color', behind: '.staff-players', minimum: 4.5 },
          { what: 'elevated rank', selector: '[data-tone="elevated"]', property: 'color', behind: '.staff-players', minimum: 4.5 },
          { what: 'kick border', selector: '.staff-actions .button', property: 'borderTopColor', behind: '.staff-players', minimum: 3 },
        ];
      assert.deepEqual(await contrastShortfalls(page, checks), []);
      const findings = [];
      findings.push(...(await auditAtEverySize(page, screenshot, {
        view: name,
        boxes: '.card, .staff-card-value, .staff-head',
      })));
      assert.deepEqual(findings, []);
    });
  }
});
