// The live game's NPC placements (where each NPC spawns and how it moves), edited
// through drafts: a staged create, update or delete is a draft over the live set
// (lib/draft-publish.mjs), a preview of chosen drafts issues a plan token, and
// publishing it applies them as a new revision of the whole placement catalogue.
// Also the terrain catalogue: the regions the map can draw under the spawns.

import { createHash } from 'node:crypto';

import { DraftPublisher } from './draft-publish.mjs';

export const PLACEMENT_PERMISSION = 'game.cachemanager';
export const DEPLOY_PERMISSION = 'game.cache-deploy';
export const regionOf = (x, y) => (x >> 6) * 256 + (y >> 6);
// Region 0 renders broken: its tile comes back as a JPEG, which a client must refuse.
export const BROKEN_REGION = 0;

const NPC_NAMES = new Map([[1, 'Man'], [2, 'Goblin'], [3, 'Hill_Giant'], [4, 'Guard']]);
const MAX_COORDINATE = 16383;

function fixturePlacements() {
  const p = (key, npcId, x, y, fields = {}) => [key, {
    key, npc_id: npcId, x, y, plane: 0, walk_type: 2, bounds_enabled: false, min_x: x, max_x: x, min_y: y,
    max_y: y, description: NPC_NAMES.get(npcId).replace(/_/g, ' '), source: 'primary', ...fields,
  }];
  return new Map([
    p('p-1', 1, 3200, 3200),
    p('p-2', 2, 3210, 3190, { walk_type: -1, description: 'Goblin facing north-east' }),
    p('p-3', 3, 3180, 3230, { bounds_enabled: true, min_x: 3175, max_x: 3185, min_y: 3225, max_y: 3235 }),
    p('p-4', 4, 3222, 3218, { plane: 1, source: 'supplemental' }),
  ]);
}

const hex = (value) => createHash('sha256').update(JSON.stringify(value)).digest('hex');

export function placementIssues(placement) {
  const issues = [];
  const wholeIn = (key, min, max) => {
    const value = placement?.[key];
    if (!Number.isSafeInteger(value) || value < min || value > max) {
      issues.push({ path: key, severity: 'error', message: `${key} must be a whole number from ${min} to ${max}` });
    }
  };
  if (placement === null || typeof placement !== 'object') return [{ path: '', severity: 'error', message: 'placement is required' }];
  wholeIn('npc_id', 0, 65535);
  wholeIn('x', 0, MAX_COORDINATE);
  wholeIn('y', 0, MAX_COORDINATE);
  wholeIn('plane', 0, 3);
  wholeIn('walk_type', -8, 2);
  if (placement.bounds_enabled) {
    for (const key of ['min_x', 'max_x', 'min_y', 'max_y']) wholeIn(key, 0, MAX_COORDINATE);
    if (placement.min_x > placement.x || placement.max_x < placement.x || placement.min_y > placement.y
      || placement.max_y < placement.y) {
      issues.push({ path: 'bounds', severity: 'error', message: 'the spawn must lie inside its roaming bounds' });
    }
  }
  if (Number.isSafeInteger(placement.npc_id) && !NPC_NAMES.has(placement.npc_id)) {
    issues.push({ path: 'npc_id', severity: 'error', message: `NPC ${placement.npc_id} has no live definition` });
  }
  if (typeof placement.description === 'string' && placement.description.length > 120) {
    issues.push({ path: 'description', severity: 'warning', message: 'the description is cut to 120 characters' });
  }
  return issues;
}

export class PlacementCatalogue {
  constructor() {
    this.publisher = new DraftPublisher({ live: fixturePlacements(), gates: ({ ids, drafts }) => ({
      drafts_valid: ids.every((key) => drafts.get(key) === null
        || placementIssues(drafts.get(key)).every((i) => i.severity !== 'error')),
    }) });
    this.drafts = new Map();  // draft id -> { id, revision, operation, key }
    this.plans = new Map();  // plan token -> the draft ids it covers
    this.nextDraft = 1;
    this.nextKey = 5;
    this.published = 0;
    this.backups = 0;
    const regions = [BROKEN_REGION];
    for (let rx = 48; rx <= 52; rx += 1) for (let ry = 48; ry <= 52; ry += 1) regions.push(rx * 256 + ry);
    this.terrain = { revision: hex(['terrain', regions]), regions };
  }

  // Live placements, without those a publication deleted.
  live() {
    return this.publisher.liveIds().map((key) => this.publisher.live(key)).filter(Boolean);
  }

  get sourceRevision() { return hex(['placements', this.published, this.live()]); }

  draftFor(key) { return [...this.drafts.values()].find((d) => d.key === key) ?? null; }

  draftRecord(draft) {
    return { id: draft.id, revision: draft.revision, operation: draft.operation, key: draft.key,
      placement: this.publisher.draft(draft.key) ?? null };
  }

  // { draft } or { error, status }.
  stage({ operation, source_key: sourceKey, placement, expected_revision: expected, draft_id: draftId,
    expected_draft_revision: draftRevision }) {
    if (expected !== this.sourceRevision) return { status: 409, error: 'placements changed since they were read; reload' };
    if (!['create', 'update', 'delete'].includes(operation)) return { status: 400, error: 'invalid operation' };
    if (operation !== 'create' && !this.publisher.live(sourceKey)) return { status: 404, error: 'unknown placement' };
    if (operation === 'delete' && placement !== undefined) return { status: 400, error: 'a deletion carries no placement' };
    if (operation !== 'delete') {
      const issues = placementIssues(placement);
      if (issues.some((i) => i.severity === 'error')) return { ok: false, issues };
    }
    let draft = draftId ? this.drafts.get(draftId) : null;
    if (draftId && !draft) return { status: 404, error: 'unknown draft' };
    if (draft && draft.revision !== draftRevision) return { status: 409, error: 'the draft changed; reload it' };
    if (!draft && operation !== 'create' && this.draftFor(sourceKey)) {
      return { status: 409, error: 'this placement already has a draft' };
    }
    if (!draft) {
      const key = operation === 'create' ? `p-${this.nextKey++}` : sourceKey;
      draft = { id: `d-${this.nextDraft++}`, revision: 0, operation, key };
      this.drafts.set(draft.id, draft);
    }
    draft.revision += 1;
    draft.operation = draft.operation === 'create' && operation !== 'delete' ? 'create' : operation;
    this.publisher.stage(draft.key, operation === 'delete' ? null : { ...placement, key: draft.key,
      source: this.publisher.live(draft.key)?.source ?? 'primary' });
    return { ok: true, draft: this.draftRecord(draft) };
  }

  discard(id, revision) {
    const draft = this.drafts.get(id);
    if (!draft) return { status: 404, error: 'unknown draft' };
    if (draft.revision !== revision) return { status: 409, error: 'the draft changed; reload it' };
    this.drafts.delete(id);
    this.publisher.discard(draft.key);
    return { discarded: id };
  }

  preview(draftIds) {
    const drafts = draftIds.map((id) => this.drafts.get(id));
    if (drafts.length === 0 || drafts.some((d) => !d)) return null;
    const plan = this.publisher.preview(drafts.map((d) => d.key));
    const after = new Map(this.live().map((p) => [p.key, p]));
    for (const d of drafts) {
      const record = this.publisher.draft(d.key);
      if (record) after.set(d.key, record); else after.delete(d.key);
    }
    const gates = Object.entries(plan.gates).map(([name, passed]) => ({ name, passed, detail: '' }));
    if (plan.plan_token) this.plans.set(plan.plan_token, draftIds);
    const deletes = drafts.filter((d) => d.operation === 'delete').length;
    return {
      safe_to_publish: plan.safe_to_publish, gates,
      warnings: deletes ? [`${deletes} spawn(s) will be removed`] : [],
      expected_revision: this.sourceRevision, candidate_revision: hex(['placements', this.published + 1, [...after.values()]]),
      operation_count: drafts.length, before_count: this.live().length, after_count: after.size, plan_token: plan.plan_token,
    };
  }

  publish(token) {
    const draftIds = this.plans.get(token);
    if (!draftIds) return { status: 409, error: 'unknown plan token' };
    const keys = draftIds.map((id) => this.drafts.get(id)?.key);
    const refusal = keys.includes(undefined) ? 'drafts changed since the preview; preview again'
      : this.publisher.refusal(keys, token);
    if (refusal) return { status: 409, error: refusal };
    this.publisher.publish(keys);
    for (const id of draftIds) this.drafts.delete(id);
    this.plans.clear();
    this.published += 1;
    this.backups += 1;
    return { source_revision: this.sourceRevision,
      runtime: { backup_id: `placements-backup-${this.backups}`, configured_spawns: this.live().length } };
  }
}
