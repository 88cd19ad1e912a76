// The game server's authoritative definitions (items and NPCs) as the studio edits
// them: live records read from two configuration files, drafts pinned to the record
// revision they were made from, plan tokens from lib/draft-publish.mjs, an online
// player count that blocks publication, a way to change the sources under a draft
// (which makes it stale) and a publication that a test can hold open.

import { DraftPublisher, digestOf } from './draft-publish.mjs';

export const DEFINITION_KINDS = ['item', 'npc'];
const SOURCE_FILES = { item: 'data/cfg/items.cfg', npc: 'data/cfg/npcs.cfg' };
const ITEM_STATS = ['meleeAccuracy', 'rangedAccuracy', 'magicAccuracy', 'meleeDefence', 'rangedDefence',
  'magicDefence', 'meleeStrength', 'rangedStrength', 'magicStrength', 'prayer'];

function item(id, name, price, weight, examine, stats = {}) {
  return [String(id), { values: { name, examine, price, weight,
    ...Object.fromEntries(ITEM_STATS.map((k) => [k, stats[k] ?? 0])) } }];
}

function fixtureDefinitions() {
  return {
    item: new Map([
      item(995, 'Coins', 1, 0, 'Lovely money!'),
      item(1205, 'Bronze dagger', 10, 0.453, 'Short but pointy.', { meleeAccuracy: 4, meleeStrength: 3 }),
      item(4151, 'Abyssal whip', 120001, 0.453, 'A weapon from the abyss.', { meleeAccuracy: 82, meleeStrength: 82 }),
    ]),
    npc: new Map([
      ['1', { values: { name: 'Man', combatLevel: 2, health: 7, size: 1, combatTypeOverride: null, aggressive: false } }],
      ['2', { values: { name: 'Goblin', combatLevel: 5, health: 5, size: 1, combatTypeOverride: 0, aggressive: true } }],
      ['3', { values: { name: 'Guard', combatLevel: 21, health: 22, size: 1, combatTypeOverride: null, aggressive: false } }],
    ]),
  };
}

const short = (value) => digestOf(value).slice(0, 16);
const changedFields = (before, after) => [...new Set([...Object.keys(before ?? {}), ...Object.keys(after ?? {})])]
  .filter((key) => JSON.stringify(before?.[key]) !== JSON.stringify(after?.[key])).sort();

export class DefinitionsState {
  constructor() {
    const live = fixtureDefinitions();
    // Bumped by a source change that a test makes; part of every record revision.
    this.sourceEdits = { item: 0, npc: 0 };
    this.onlinePlayers = 0;
    // A publication waits this long before it answers (0: at once).
    this.publishDelayMs = 0;
    this.pending = new Set();  // releases of publications under way
    this.publications = 0;
    this.plans = new Map();  // plan token -> the ids its preview covered
    this.kinds = {};
    for (const kind of DEFINITION_KINDS) {
      this.kinds[kind] = new DraftPublisher({ live: live[kind], gates: (ctx) => this.#gateMap(kind, ctx) });
    }
  }

  has(kind, id) { return this.kinds[kind].current(id) !== undefined; }

  // Live records are { values }, drafts { values, meta }; only values reach the files.
  sourceRevision(kind) {
    return short({ kind, live: [...this.kinds[kind].liveIds()].map((id) => this.kinds[kind].live(id).values),
      edits: this.sourceEdits[kind] });
  }

  sourceFiles(kind) {
    const text = JSON.stringify(this.kinds[kind].liveIds().map((id) => [id, this.kinds[kind].live(id).values]));
    return [{ path: SOURCE_FILES[kind], sha256: digestOf(text), bytes: Buffer.byteLength(text) }];
  }

  liveRecordRevision(kind, id) {
    return short({ live: this.kinds[kind].live(id).values, edits: this.sourceEdits[kind] });
  }

  status(kind, id) {
    const draft = this.kinds[kind].draft(id);
    if (!draft) return 'clean';
    return draft.meta.baseRecordRevision === this.liveRecordRevision(kind, id) ? 'staged' : 'stale';
  }

  // The revision a save or discard must name: the draft's, else the live record's.
  revision(kind, id) {
    return this.kinds[kind].draft(id)?.meta.revision ?? this.liveRecordRevision(kind, id);
  }

  list(kind) {
    return this.kinds[kind].liveIds().map(Number).sort((a, b) => a - b).map((id) => {
      const entry = { id, name: this.kinds[kind].current(id).values.name ?? '', status: this.status(kind, id) };
      const draft = this.kinds[kind].draft(id);
      if (draft) entry.draftRevision = draft.meta.revision;
      return entry;
    });
  }

  detail(kind, id) {
    const publisher = this.kinds[kind];
    const live = publisher.live(id);
    const draft = publisher.draft(id);
    const values = (draft ?? live).values;
    return {
      schema: 'talvo.definition.v1', scope: 'gameserver-cfg', kind, id: Number(id),
      status: this.status(kind, id),
      revision: this.revision(kind, id),
      liveRecordRevision: this.liveRecordRevision(kind, id),
      sourceRevision: this.sourceRevision(kind),
      definition: values,
      liveDefinition: live.values,
      changedFields: changedFields(live.values, values),
      draft: draft ? { kind, id: Number(id), ...draft.meta, changedFields: changedFields(live.values, values) } : null,
      sourceFiles: this.sourceFiles(kind),
      publicationEffect: `Publishing rewrites ${SOURCE_FILES[kind]} and restarts only the game service.`,
    };
  }

  // Throws the services' refusal text when `expected` is not the current revision.
  save(kind, id, values, expected, actor) {
    if (expected !== this.revision(kind, id)) throw new Error('definition revision changed; reload and edit again');
    if (this.status(kind, id) === 'stale') throw new Error('draft is stale; discard it first');
    const merged = { ...this.kinds[kind].live(id).values, ...values };
    const meta = {
      revision: short({ merged, at: Date.now(), n: Math.random() }),
      baseRecordRevision: this.liveRecordRevision(kind, id),
      actorId: actor.id, actorName: actor.name, savedAt: new Date().toISOString(),
    };
    this.kinds[kind].stage(id, { values: merged, meta });
  }

  discard(kind, id, expected) {
    if (expected !== this.revision(kind, id)) throw new Error('definition revision changed; reload and edit again');
    this.kinds[kind].discard(id);
  }

  staging(kind) {
    const items = this.kinds[kind].draftIds().map(Number).sort((a, b) => a - b).map((id) => {
      const { values, meta } = this.kinds[kind].draft(id);
      return { kind, id, name: values.name ?? '', ...meta,
        changedFields: changedFields(this.kinds[kind].live(id).values, values),
        status: this.status(kind, id), liveRecordRevision: this.liveRecordRevision(kind, id) };
    });
    return { schema: 'talvo.definition.staging.v1', scope: 'gameserver-cfg', kind, count: items.length, items,
      sourceRevision: this.sourceRevision(kind) };
  }

  #gateMap(kind, { ids }) {
    return Object.fromEntries(this.#gates(kind, ids).map((g) => [g.name, g.passed]));
  }

  #gates(kind, ids) {
    const stale = ids.filter((id) => this.status(kind, id) === 'stale');
    const players = this.onlinePlayers;
    return [
      { name: 'source_hashes', passed: stale.length === 0,
        detail: stale.length === 0 ? 'CFG hashes match the drafts.' : `Draft ${stale.join(', ')} is not current.` },
      { name: 'parser_round_trip', passed: true, detail: 'The CFG parses back to the same values.' },
      { name: 'publisher', passed: true, detail: 'The publisher is ready.' },
      { name: 'zero_players', passed: players === 0,
        detail: players === 0 ? 'No players online.' : `${players} player${players === 1 ? '' : 's'} online.` },
    ];
  }

  preview(kind, ids) {
    const publisher = this.kinds[kind];
    const plan = publisher.preview(ids);
    const files = this.sourceFiles(kind);
    const changes = plan.ids.filter((id) => publisher.draft(id)).map((id) => ({
      id: Number(id), name: publisher.current(id).values.name ?? '',
      changedFields: changedFields(publisher.live(id).values, publisher.draft(id).values),
      before: publisher.live(id).values, after: publisher.draft(id).values,
    }));
    const result = {
      schema: 'talvo.definition.preview.v1', scope: 'gameserver-cfg', kind, ids: plan.ids.map(Number),
      safeToPublish: plan.safe_to_publish, sourceRevision: this.sourceRevision(kind),
      sourceFiles: Object.fromEntries(files.map((f) => [f.path.split('/').pop(), f])),
      candidateFiles: Object.fromEntries(files.map((f) => [f.path.split('/').pop(),
        { ...f, sha256: plan.planned_sha256 }])),
      changes,
      onlinePlayers: { available: true, count: this.onlinePlayers },
      gates: this.#gates(kind, plan.ids),
      publicationEffect: `Publishing rewrites ${SOURCE_FILES[kind]} and restarts only the game service.`,
    };
    if (plan.plan_token) {
      result.planToken = `${kind}:${plan.plan_token}`;
      result.expiresAt = plan.expires_at;
      this.plans.set(result.planToken, plan.ids);
    }
    return result;
  }

  // { kind, ids } of the plan a token names, after every check the publication
  // makes; throws the services' refusal text.
  checkPlan(token) {
    const [kind, raw] = String(token).split(':');
    const ids = this.plans.get(token);
    if (!ids) throw new Error('unknown plan token');
    if (this.onlinePlayers > 0) throw new Error('a player is online; publication refused');
    const refusal = this.kinds[kind].refusal(ids, raw);
    if (refusal) throw new Error(refusal);
    return { kind, ids };
  }

  publish({ kind, ids }) {
    const applied = this.kinds[kind].publish(ids);
    this.publications += 1;
    return { schema: 'talvo.definition.publication.v1', published: true, scope: 'gameserver-cfg', kind,
      ids: applied.map(Number).sort((a, b) => a - b), sourceRevision: this.sourceRevision(kind),
      auditReceiptId: 7000 + this.publications, receipt: { backups: Object.values(SOURCE_FILES), restarted: 'game' } };
  }

  // Resolves after the publish delay, or at once when a test releases it.
  waitForPublish() {
    if (this.publishDelayMs <= 0) return Promise.resolve();
    return new Promise((resolve) => {
      const release = () => {
        clearTimeout(timer);
        this.pending.delete(release);
        resolve();
      };
      const timer = setTimeout(release, this.publishDelayMs);
      this.pending.add(release);
    });
  }

  releasePublications() {
    for (const release of [...this.pending]) release();
  }

  // A change of the configuration files under the drafts: every draft goes stale.
  touchSources(kind) {
    this.sourceEdits[kind] += 1;
  }
}
