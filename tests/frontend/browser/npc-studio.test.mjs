// The NPC drop and placement editors against the fake backend: a drop table
// edited, verified (display-only keys left out, a failed gate blocks
// publishing), published after confirmation and rolled back from the history;
// the placement map with its terrain (at most four tiles loading at once), a
// spawn dragged, validated and staged, the local number check, the NPC chooser
// and the queue's plan; and the audit (axe, contrast, three sizes) of both views.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { STAFF, openDashboard, startBrowser, stopBrowser } from '../support/browser.mjs';
import { auditAtEverySize } from '../support/view-audit.mjs';

before(startBrowser);
after(stopBrowser);

const EDITOR = { ...STAFF, permissions: [...STAFF.permissions, 'game.drops.manage', 'game.cache-deploy'] };
const LIVE = 'a1b2c3d4e5f6'.repeat(5).slice(0, 60) + 'beef';
const OLDER = '0'.repeat(64);
const HOSTILE = '<img src=x data-evil="1">';

const TILE = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

// Runs in the page: the fake's drop and placement services.
function fakeStudio(arg) {
  function fakeDrops({ live, older, hostile }) {
    const rule = (fields) => ({ roll_stage: 40, roll_type: 'weighted', behavior: 'item', item_id: 995, minimum_amount: 1,
      weight: 10, chance_numerator: 0, chance_denominator: 1, enabled: true, item_name: 'Coins', effective_chance: 0.01, ...fields });
    const history = [
      { new_revision: live, published_at: '2026-02-01T10:00:00Z', summary: 'update table 1', actor_name: 'Demo Staff', action: 'upsert', owner_id: 1 },
      { new_revision: older, published_at: '2026-01-01T00:00:00Z', summary: hostile, actor_name: 'system', action: 'import', owner_id: null },
    ];
    let current = live;
    window.talvoFake.answer('NpcDropList', () => ({ items: [{ owner_id: 1, owner_name: 'Man' }, { owner_id: 2, owner_name: hostile }],
      total: 2, summary: { table_count: 4, rule_count: 7, npc_table_count: 3, system_table_count: 1 }, source_revision: current }));
    window.talvoFake.answer('NpcDropGet', (ownerId) => ({ table: { owner_id: ownerId, owner_name: 'Man', rules: [
      rule({}), rule({ roll_type: 'independent', weight: 0, chance_numerator: 1, chance_denominator: 128, item_id: 526 }),
    ] }, source_revision: live, item_icon_version: 'v 2', history: history.slice(0, 1) }));
    window.talvoFake.answer('NpcDropHistory', { items: history });
    window.talvoFake.answer('NpcDropPreview', (operation) => ({ safe_to_publish: true, plan_token: 'plan-1', candidate_revision: 'c'.repeat(64),
      summary: `${operation} table 1`, gates: [{ name: 'rules_valid', passed: true, detail: '' }, { name: 'revision_current', passed: true }] }));
    window.talvoFake.answer('NpcDropRollbackPreview', { safe_to_publish: true, plan_token: 'plan-back', candidate_revision: 'd'.repeat(64),
      summary: 'roll back', gates: [{ name: 'changes_something', passed: true }] });
    window.talvoFake.answer('NpcDropPublish', () => {
      current = 'e'.repeat(64);
      history.unshift({ ...history[0], new_revision: current, published_at: '2026-03-01T10:00:00Z' });
      return { published: true, source_revision: current };
    });
  }

  function fakePlacements({ live, tile }) {
    const spawn = (key, npcId, x, y, fields = {}) => ({ key, npc_id: npcId, x, y, plane: 0, walk_type: 2, bounds_enabled: false,
      min_x: x, max_x: x, min_y: y, max_y: y, description: `NPC ${npcId}`, status: 'clean', ...fields });
    const spawns = [spawn('p-1', 1, 3200, 3200), spawn('p-2', 2, 3210, 3190, { walk_type: -1 })];
    const regions = [];
    for (let rx = 48; rx <= 52; rx += 1) for (let ry = 48; ry <= 52; ry += 1) regions.push(rx * 256 + ry);
    window.tileLoads = { now: 0, most: 0, total: 0 };
    window.talvoFake.answer('NpcPlacementList', () => ({ items: spawns, total: 2, source_revision: live,
      summary: { total: 2, configured: 2, fixed_facing: 1, roaming: 1, planes: 1 }, scope: 'live' }));
    window.talvoFake.answer('NpcPlacementMap', { points: spawns });
    window.talvoFake.answer('NpcPlacementGet', (key) => ({ placement: { ...spawns.find((s) => s.key === key), editable: true },
      draft: null, source_revision: live }));
    window.talvoFake.answer('NpcPlacementUnderlay', { revision: 'f'.repeat(64), regions });
    window.talvoFake.answer('NpcPlacementUnderlayTile', () => {
      window.tileLoads.now += 1;
      window.tileLoads.total += 1;
      window.tileLoads.most = Math.max(window.tileLoads.most, window.tileLoads.now);
      return new Promise((resolve) => setTimeout(() => { window.tileLoads.now -= 1; resolve(tile); }, 20));
    });
    window.talvoFake.answer('NpcPlacementValidate', (placement) => ({ ok: placement.x <= 16383, issues: [] }));
    window.talvoFake.answer('NpcPlacementStage', (operation, key) => ({ ok: true,
      draft: { id: 'd-1', revision: 1, operation, key: key || 'p-9' } }));
    window.talvoFake.answer('NpcPlacementStaging', () => ({ items: window.talvoFake.callsTo('NpcPlacementStage').length
      ? [{ id: 'd-1', revision: 1, operation: 'update', key: 'p-1' }] : [], summary: { total: 0 } }));
    window.talvoFake.answer('NpcPlacementPreview', { safe_to_publish: true, gates: [{ name: 'drafts_valid', passed: true }], warnings: [],
      expected_revision: live, candidate_revision: 'c'.repeat(64), operation_count: 1, before_count: 2, after_count: 2, plan_token: 'plan-p' });
    window.talvoFake.answer('NpcPlacementPublish', { source_revision: 'b'.repeat(64), runtime: { backup_id: 'backup-7', configured_spawns: 2 } });
    window.talvoFake.answer('NpcPlacementDiscard', { discarded: 'd-1' });
    window.talvoFake.answer('TalvoDefinitionList', { items: [{ id: 3, name: 'Hill_Giant' }, { id: 8, name: 'Nameless' }], total: 2 });
    window.talvoFake.answer('TalvoDefinitionGet', (kind, id) => ({ kind, id,
      liveDefinition: id === 3 ? { name: 'Hill_Giant' } : { name: '' } }));
  }

  fakeDrops(arg);
  fakePlacements(arg);
}

// Both views live in the sidebar's "NPC Data" folder.
async function goTo(page, view) {
  const toggle = page.locator('.nav-folder-toggle[aria-controls="npcFolder"]');
  if (await toggle.getAttribute('aria-expanded') !== 'true') await toggle.click();
  await page.click(`.sidebar [data-view="${view}"]`);
}

async function openView(t, view, { confirm = true } = {}) {
  const opened = await openDashboard(t, EDITOR, { setup: fakeStudio, arg: { live: LIVE, older: OLDER, hostile: HOSTILE, tile: TILE } });
  const { page } = opened;
  opened.prompts = [];
  page.on('dialog', (dialog) => {
    opened.prompts.push(dialog.message());
    return confirm ? dialog.accept() : dialog.dismiss();
  });
  await goTo(page, view);
  return opened;
}

describe('drop editor', () => {
  it('edits a table, verifies it without the display keys, publishes and restores from the history', async (t) => {
    const { page, callsTo, prompts, errors } = await openView(t, 'npc-drops');
    await page.waitForSelector('#dropList button[data-owner="1"]');
    assert.equal(await page.textContent('#dropRevision'), LIVE.slice(0, 12));
    assert.equal(await page.textContent('#dropSummary-rule_count'), '7');
    assert.equal(await page.locator('.view-drops img[data-evil]').count(), 0, 'outside text stays text');
    assert.deepEqual((await callsTo('NpcDropList'))[0], ['', 1, 100, 'npc']);

    await page.click('#dropList button[data-owner="1"]');
    await page.waitForSelector('#dropRules > li');
    assert.deepEqual(await page.$$eval('.drop-rule-rate', (nodes) => nodes.map((n) => n.textContent)), ['weight 10', '1 / 128']);
    assert.equal(await page.getAttribute('.drop-rule-icon', 'src'), '/_talvo/item-icons/995.png?v=v%202');
    await page.getByLabel('Weight', { exact: true }).first().fill('25');
    assert.equal(await page.textContent('.drop-rule-rate'), 'weight 25');
    await page.click('#dropVerify');
    await page.waitForSelector('#dropPlan:not(.hide)');
    const [[operation, table, expected]] = await callsTo('NpcDropPreview');
    assert.deepEqual([operation, expected, table.rules[0].weight], ['upsert', LIVE, 25]);
    assert.ok(table.rules.every((r) => !('item_name' in r) && !('effective_chance' in r)), 'display keys left out');
    assert.deepEqual(await page.$$eval('#dropGates li', (nodes) => nodes.map((n) => n.textContent)), ['✓ rules valid', '✓ revision current']);
    assert.equal(await page.isEnabled('#dropPublish'), true);

    // Any edit drops the plan.
    await page.getByLabel('Weight', { exact: true }).first().fill('26');
    assert.equal(await page.isHidden('#dropPlan'), true);
    await page.click('#dropVerify');
    await page.click('#dropPublish');
    await page.waitForFunction(() => document.getElementById('dropStatus').textContent.startsWith('Published'));
    assert.deepEqual(await callsTo('NpcDropPublish'), [['plan-1', true]]);
    assert.deepEqual(prompts, ['Publish this plan to the live game?']);
    assert.ok((await callsTo('NpcDropList')).length >= 2 && (await callsTo('NpcDropGet')).length === 2, 'list and detail reloaded');

    // The catalogue history: the live revision cannot be restored, an older one can.
    const restore = page.locator('#dropHistory button');
    assert.deepEqual(await restore.evaluateAll((nodes) => nodes.map((n) => n.disabled)), [true, false, false]);
    assert.equal(await page.locator('#dropHistory img').count(), 0, 'outside text stays text');
    await restore.nth(2).click();
    await page.waitForFunction(() => window.talvoFake.callsTo('NpcDropRollbackPreview').length === 1);
    assert.deepEqual(await callsTo('NpcDropRollbackPreview'), [['e'.repeat(64), OLDER, 0, true]]);
    assert.deepEqual(errors, []);
  });

  it('blocks publishing a plan with a failed gate and asks before a deletion', async (t) => {
    const { page, callsTo, prompts } = await openView(t, 'npc-drops', { confirm: false });
    await page.evaluate(() => window.talvoFake.answer('NpcDropPreview', { safe_to_publish: true, plan_token: 'p',
      gates: [{ name: 'weights_within_max', passed: false, detail: 'too heavy' }] }));
    await page.click('#dropList button[data-owner="1"]');
    await page.waitForSelector('#dropRules > li');
    await page.click('#dropVerify');
    await page.waitForSelector('#dropPlan:not(.hide)');
    assert.equal(await page.textContent('#dropGates li'), '✗ weights within max · too heavy');
    assert.equal(await page.isDisabled('#dropPublish'), true);
    // The history of the live revision offers no restore.
    assert.equal(await page.isDisabled('#dropOwnerHistory button'), true);
    await page.click('#dropDelete');
    assert.deepEqual(prompts, ['Delete the whole drop table of owner 1?']);
    assert.equal((await callsTo('NpcDropPreview')).length, 1, 'no deletion without confirmation');
  });
});

async function openPlacement(t) {
  const opened = await openView(t, 'npc-placement');
  const { page } = opened;
  await page.waitForSelector('#placementList button[data-key="p-1"]');
  await page.waitForFunction(() => document.getElementById('placementTerrainStatus').textContent.startsWith('Live map'));
  return opened;
}

describe('placement editor', () => {
  it('loads terrain four tiles at a time, drags a spawn, validates and stages it', async (t) => {
    const { page, callsTo, errors } = await openPlacement(t);
    const loads = await page.evaluate(() => window.tileLoads);
    assert.ok(loads.total > 4, `${loads.total} tiles`);
    assert.equal(loads.most, 4);
    assert.equal(await page.textContent('#placementTerrainStatus'), 'Live map · plane 0 · north ↑');
    assert.equal(await page.textContent('#placementRevision'), LIVE.slice(0, 10));

    await page.click('#placementList button[data-key="p-1"]');
    await page.waitForFunction(() => window.talvoFake.callsTo('NpcPlacementValidate').length === 1);
    assert.equal(await page.isEnabled('#placementStage'), true);
    await page.locator('#placementMap').scrollIntoViewIfNeeded();
    const box = await page.locator('#placementMap').boundingBox();
    const [cx, cy] = [box.x + box.width / 2, box.y + box.height / 2];
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    await page.mouse.move(cx + 12, cy - 12, { steps: 3 });
    await page.mouse.move(cx + 25, cy - 25, { steps: 3 });
    await page.mouse.up();
    assert.deepEqual([await page.inputValue('#placementField-x'), await page.inputValue('#placementField-y')], ['3210', '3210']);
    await page.waitForFunction(() => window.talvoFake.callsTo('NpcPlacementValidate').length === 2);
    assert.deepEqual((await callsTo('NpcPlacementValidate'))[1][1], 'p-1');
    await page.click('#placementStage');
    await page.waitForFunction(() => document.getElementById('placementStatus').textContent.startsWith('Staged'));
    const [[operation, key, placement, expected, draftId]] = await callsTo('NpcPlacementStage');
    assert.deepEqual([operation, key, placement.x, placement.y, expected, draftId], ['update', 'p-1', 3210, 3210, LIVE, '']);
    assert.deepEqual(errors, []);
  });

  it('checks numbers locally, needs a live NPC identity, and publishes a verified queue', async (t) => {
    const { page, callsTo, prompts } = await openPlacement(t);
    await page.click('#placementNew');
    await page.fill('#placementField-x', '16384');
    await page.waitForSelector('#placementIssues li');
    assert.equal(await page.textContent('#placementIssues li'),
      'Enter a whole number within the displayed coordinate or identifier limits.');
    assert.deepEqual(await callsTo('NpcPlacementValidate'), [], 'nothing went to the services');

    await page.fill('#placementField-x', '3201');
    await page.fill('#placementNpcSearch', 'gi');
    await page.waitForSelector('#placementNpcs button');
    await page.click('#placementNpcs li:nth-child(2) button');
    await page.waitForFunction(() => document.getElementById('placementStatus').textContent !== '');
    assert.equal(await page.textContent('#placementStatus'), 'This NPC has no valid live identity.');
    await page.click('#placementNpcs li:first-child button');
    await page.waitForFunction(() => document.getElementById('placementField-description').value === 'Hill Giant');
    assert.equal(await page.inputValue('#placementField-npc_id'), '3');
    assert.deepEqual((await callsTo('TalvoDefinitionList'))[0], ['npc', 'gi', 1, 10]);

    await page.click('#placementPreview');
    assert.equal(await page.textContent('#placementQueueStatus'), 'Select at least one staged draft.');
    await page.waitForFunction(() => !document.getElementById('placementStage').disabled);
    await page.click('#placementStage');
    await page.waitForSelector('#placementQueue input[data-draft="d-1"]');
    assert.equal((await callsTo('NpcPlacementStage'))[0][0], 'create');
    await page.check('#placementQueue input[data-draft="d-1"]');
    await page.click('#placementPreview');
    await page.waitForSelector('#placementPlan:not(.hide)');
    assert.equal(await page.isDisabled('#placementPublish'), true, 'not before the reset notice is ticked');
    await page.check('#placementUnderstand');
    await page.click('#placementPublish');
    await page.waitForFunction(() => document.getElementById('placementQueueStatus').textContent.startsWith('Published'));
    assert.deepEqual(await callsTo('NpcPlacementPublish'), [['plan-p', true]]);
    assert.equal(prompts.length, 1);
    assert.match(await page.textContent('#placementQueueStatus'), /backup backup-7 · 2 static spawns reloaded/);
  });
});

describe('NPC studio views', () => {
  it('find nothing serious in either scheme and fit all three window sizes', async (t) => {
    const { page, screenshot } = await openView(t, 'npc-drops');
    await page.click('#dropList button[data-owner="1"]');
    await page.waitForSelector('#dropRules > li');
    await page.click('#dropVerify');
    await page.waitForSelector('#dropPlan:not(.hide)');
    await page.mouse.move(0, 0);
    const findings = await auditAtEverySize(page, screenshot, { view: 'npc-drops', boxes: '.card, .drop-rule, .studio-history-entry' });
    await goTo(page, 'npc-placement');
    await page.waitForSelector('#placementList button[data-key="p-1"]');
    await page.click('#placementList button[data-key="p-1"]');
    await page.waitForFunction(() => document.getElementById('placementTerrainStatus').textContent.startsWith('Live map'));
    findings.push(...(await auditAtEverySize(page, screenshot, { view: 'npc-placement', boxes: '.card, .placement-fields' })));
    assert.deepEqual(findings, []);
  });
});
