// The live game's NPC drop catalogue: every owner's drop table in revisions of the
// whole catalogue. A preview checks an edited table (or a rollback to an older
// revision) against the revision it was edited from and issues a plan token;
// publishing the token makes the planned catalogue the new revision, while every
// older revision stays readable for rollback.

import { createHash, randomBytes } from 'node:crypto';

export const DROPS_PERMISSION = 'game.drops.manage';
const ROLL_TYPES = new Set(['weighted', 'independent', 'script']);
const BEHAVIORS = new Set(['item', 'quest_head', 'animated_tokens', 'random_hill_giant', 'defender_progression', 'halt']);
const CONDITIONS = new Set(['none', 'quest_npc', 'action_not_timed_out']);
// Keys only the services' own answers carry; a table sent back with them was not
// cleaned by its editor.
const DISPLAY_KEYS = ['item_name', 'effective_chance'];
const ITEM_NAMES = new Map([[526, 'Bones'], [995, 'Coins'], [1139, 'Bronze med helm'], [4151, 'Abyssal whip'],
  [532, 'Big bones'], [1617, 'Uncut diamond']]);

const rule = (fields) => ({
  roll_stage: 40, roll_type: 'weighted', behavior: 'item', item_id: 995, item_id_offset: 0, minimum_amount: 1,
  amount_offset: 0, weight: 1, chance_numerator: 0, chance_denominator: 1, legacy_inverted: false,
  member_scaled: false, condition_key: 'none', stop_on_match: false, announce: false, enabled: true, ...fields,
});

function fixtureTables() {
  return new Map([
    [1, { owner_id: 1, owner_name: 'Man', owner_type: 'npc', npc_name_snapshot: 'Man', weighted_roll_max: 1300,
      rules: [rule({ roll_stage: 20, roll_type: 'independent', item_id: 526, weight: 0, chance_numerator: 1 }),
        rule({ item_id: 995, minimum_amount: 3, weight: 400 })] }],
    [2, { owner_id: 2, owner_name: 'Goblin', owner_type: 'npc', npc_name_snapshot: 'Goblin', weighted_roll_max: 1300,
      rules: [rule({ roll_stage: 20, roll_type: 'independent', item_id: 526, weight: 0, chance_numerator: 1 }),
        rule({ item_id: 1139, weight: 40 })] }],
    [3, { owner_id: 3, owner_name: 'Hill Giant', owner_type: 'npc', npc_name_snapshot: 'Hill_Giant', weighted_roll_max: 1300,
      rules: [rule({ roll_stage: 20, roll_type: 'independent', item_id: 532, weight: 0, chance_numerator: 1 }),
        rule({ roll_stage: 50, roll_type: 'script', behavior: 'random_hill_giant', item_id: null, weight: 0,
          chance_numerator: 1, chance_denominator: 128 })] }],
    [9001, { owner_id: 9001, owner_name: 'Rare drop table', owner_type: 'system', npc_name_snapshot: '',
      weighted_roll_max: 1300, rules: [rule({ item_id: 1617, weight: 12, announce: true })] }],
  ]);
}

const digest = (value) => createHash('sha256').update(JSON.stringify(value)).digest('hex');
const clone = (value) => structuredClone(value);

function ruleProblems(table) {
  const problems = [];
  if (!Number.isSafeInteger(table?.owner_id)) return ['owner_id must be an integer'];
  if (!Array.isArray(table.rules)) return ['rules must be a list'];
  const max = table.weighted_roll_max ?? 1300;
  if (!Number.isSafeInteger(max) || max < 1) problems.push('weighted_roll_max must be at least 1');
  let weights = 0;
  table.rules.forEach((r, i) => {
    if (!ROLL_TYPES.has(r.roll_type)) problems.push(`rules[${i}].roll_type is unknown`);
    if (!BEHAVIORS.has(r.behavior)) problems.push(`rules[${i}].behavior is unknown`);
    if (!CONDITIONS.has(r.condition_key ?? 'none')) problems.push(`rules[${i}].condition_key is unknown`);
    if (!((r.chance_denominator ?? 1) >= 1)) problems.push(`rules[${i}].chance_denominator must be at least 1`);
    if (!((r.weight ?? 0) >= 0)) problems.push(`rules[${i}].weight must not be negative`);
    if (r.behavior === 'item' && !Number.isSafeInteger(r.item_id)) problems.push(`rules[${i}].item_id is required`);
    if (r.roll_type === 'weighted' && r.enabled !== false) weights += r.weight ?? 0;
  });
  if (weights > max) problems.push(`weights add up to ${weights}, above ${max}`);
  return problems;
}

export class DropCatalogue {
  #plans = new Map();

  constructor({ now = () => Date.now() } = {}) {
    this.now = now;
    const tables = fixtureTables();
    this.revisions = [{ revision: digest(['seed', [...tables]]), tables, published_at: '2026-01-01T00:00:00Z',
      summary: 'initial import', actor_name: 'system', action: 'import', owner_id: null }];
    this.itemIconVersion = 'icons-2026.1';
  }

  get current() { return this.revisions.at(-1); }
  at(revision) { return this.revisions.find((r) => r.revision === revision) ?? null; }

  summary(tables = this.current.tables) {
    const all = [...tables.values()];
    return {
      table_count: all.length,
      rule_count: all.reduce((n, t) => n + t.rules.length, 0),
      npc_table_count: all.filter((t) => t.owner_type === 'npc').length,
      system_table_count: all.filter((t) => t.owner_type === 'system').length,
    };
  }

  // The table as the services show it: every rule with its item's name and chance.
  static shown(table) {
    const copy = clone(table);
    copy.rules = copy.rules.map((r) => ({
      ...r,
      item_name: ITEM_NAMES.get(r.item_id) ?? (r.item_id === null ? null : `Item ${r.item_id}`),
      effective_chance: r.roll_type === 'weighted' ? (r.weight ?? 0) / (copy.weighted_roll_max ?? 1300)
        : (r.chance_numerator ?? 0) / (r.chance_denominator ?? 1),
    }));
    return copy;
  }

  history({ ownerId = null, limit = 50 } = {}) {
    const entries = [...this.revisions].reverse()
      .filter((r) => ownerId === null || r.owner_id === null || r.owner_id === ownerId);
    return entries.slice(0, limit).map((r) => {
      const counts = this.summary(r.tables);
      return {
        new_revision: r.revision, published_at: r.published_at, summary: r.summary, actor_name: r.actor_name,
        action: r.action, owner_id: r.owner_id, table_count: counts.table_count, rule_count: counts.rule_count,
      };
    });
  }

  // The plan for `tables` (the whole candidate catalogue), made from `expected`.
  #plan(expected, tables, { action, ownerId, summary, extraGates = [] }) {
    const gates = [
      { name: 'revision_current', passed: expected === this.current.revision,
        detail: expected === this.current.revision ? 'edited from the live revision' : 'the catalogue changed; reload' },
      ...extraGates,
    ];
    const candidate = digest([this.current.revision, [...tables]]);
    const changed = digest([...tables]) !== digest([...this.current.tables]);
    gates.push({ name: 'changes_something', passed: changed, detail: changed ? '' : 'identical to the live catalogue' });
    const safe = gates.every((g) => g.passed);
    const plan = { safe_to_publish: safe, gates, summary, plan_token: '', candidate_revision: candidate };
    if (safe) {
      plan.plan_token = `drops_${randomBytes(12).toString('hex')}`;
      this.#plans.set(plan.plan_token, { expected, tables, candidate, action, ownerId, summary });
    }
    return plan;
  }

  preview({ operation, expected_revision: expected, table }) {
    const tables = new Map(this.current.tables);
    const ownerId = table?.owner_id;
    if (operation === 'delete') {
      const known = tables.delete(ownerId);
      return this.#plan(expected, tables, { action: 'delete', ownerId, summary: `delete table ${ownerId}`,
        extraGates: [{ name: 'owner_exists', passed: known, detail: known ? '' : `no table for ${ownerId}` }] });
    }
    const problems = ruleProblems(table);
    const display = (table?.rules ?? []).some((r) => DISPLAY_KEYS.some((key) => key in r));
    const base = tables.get(ownerId);
    if (problems.length === 0) {
      tables.set(ownerId, { owner_id: ownerId, owner_name: base?.owner_name ?? (table.npc_name_snapshot || `Owner ${ownerId}`),
        owner_type: base?.owner_type ?? 'npc', npc_name_snapshot: table.npc_name_snapshot ?? '',
        weighted_roll_max: table.weighted_roll_max ?? 1300, rules: clone(table.rules) });
    }
    return this.#plan(expected, tables, { action: 'upsert', ownerId, summary: `update table ${ownerId}`, extraGates: [
      { name: 'rules_valid', passed: problems.length === 0, detail: problems.join('; ') },
      { name: 'no_display_fields', passed: !display, detail: display ? 'item_name or effective_chance sent back' : '' },
    ] });
  }

  rollbackPreview({ expected_revision: expected, source_revision: source, owner_id: ownerId }) {
    const from = this.at(source);
    if (!from) return null;
    const whole = ownerId === undefined;
    const tables = whole ? new Map(from.tables) : new Map(this.current.tables);
    if (!whole) {
      if (from.tables.has(ownerId)) tables.set(ownerId, from.tables.get(ownerId));
      else tables.delete(ownerId);
    }
    return this.#plan(expected, tables, { action: 'rollback', ownerId: whole ? null : ownerId,
      summary: `roll back ${whole ? 'the catalogue' : `table ${ownerId}`} to ${source.slice(0, 12)}` });
  }

  // The publication, or the reason there is none.
  publish(token, actor) {
    const plan = this.#plans.get(token);
    if (!plan) return { error: 'unknown plan token' };
    if (plan.expected !== this.current.revision) return { error: 'the catalogue changed since the preview; verify again' };
    this.#plans.clear();
    this.revisions.push({ revision: plan.candidate, tables: plan.tables, published_at: new Date(this.now()).toISOString(),
      summary: plan.summary, actor_name: actor, action: plan.action, owner_id: plan.ownerId });
    return { source_revision: plan.candidate };
  }
}
