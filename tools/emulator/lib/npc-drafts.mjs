// The emulated services' NPC drafts: a small set of live NPC definitions, drafts
// staged over them through the studio's DraftPublisher (so the deploy protocol's
// "npc" type publishes them), a revision per draft that a save or reset must name,
// and a dry-run validation that stores nothing.
//
// The TOML form the emulator writes and reads is flat: one `dotted.key = value` line
// per set leaf, the value written as JSON (a list keeps its null slots). Unset keys are
// left out and read back as null. Single-threaded like the rest of the emulator.

import { DraftPublisher, digestOf } from './draft-publish.mjs';
import { DEPLOY_GATES } from './studio.mjs';

export const NPC_SCHEMA_ID = 'talvo.npc-draft.v1';

const SECTIONS = {
  identity: ['name', 'description', 'size', 'combatLevel'],
  models: ['body', 'chatHead'],
  animations: ['standing', 'walking', 'turns'],
  appearance: ['recolors', 'widthScale', 'heightScale', 'renderPriority', 'lightModifier', 'shadowModifierRaw',
    'headIcon'],
  behavior: ['drawMapDot', 'interactable', 'rotation'],
};
const WHOLE = ['actions', 'morph'];

function definition({ name, size = 1, combatLevel = null, body, actions, standing = 808, morph = null }) {
  return {
    identity: { name, description: null, size, combatLevel },
    models: { body, chatHead: [] },
    animations: { standing, walking: 819, turns: null },
    actions,
    appearance: { recolors: [], widthScale: null, heightScale: null, renderPriority: false, lightModifier: null,
      shadowModifierRaw: null, headIcon: null },
    behavior: { drawMapDot: true, interactable: true, rotation: null },
    morph,
  };
}

function fixtureNpcs() {
  return [
    [1, definition({ name: 'Guard', combatLevel: 21, body: [101, 102], actions: [null, 'Talk-to', null, 'Attack', null] })],
    // The cow's body is the served model whose skins the "Walk" archive moves.
    [2, definition({ name: 'Cow', combatLevel: 2, size: 2, body: [7], actions: [null, null, null, 'Attack', null] })],
    [3, definition({ name: 'Banker', body: [104, 105], actions: [null, 'Talk-to', 'Bank', null, null],
      morph: { varbit: null, varp: 412, children: [null, 3] } })],
  ];
}

export function npcToml(def) {
  const lines = [];
  for (const [section, keys] of Object.entries(SECTIONS)) {
    for (const key of keys) {
      const value = def[section]?.[key];
      if (value !== null && value !== undefined) lines.push(`${section}.${key} = ${JSON.stringify(value)}`);
    }
  }
  for (const key of WHOLE) {
    if (def[key] !== null && def[key] !== undefined) lines.push(`${key} = ${JSON.stringify(def[key])}`);
  }
  return lines.join('\n').concat('\n');
}

// The definition a TOML text describes, or throws Error with the line that is wrong.
export function parseNpcToml(text) {
  const def = definition({ name: null, size: null, body: [], actions: null, standing: null });
  def.animations.walking = null;
  def.models = { body: [], chatHead: [] };
  def.behavior = { drawMapDot: false, interactable: false, rotation: null };
  text.split('\n').forEach((line, index) => {
    if (/^\s*(#.*)?$/.test(line)) return;
    const match = /^\s*([A-Za-z]+)(?:\.([A-Za-z]+))?\s*=\s*(.+?)\s*$/.exec(line);
    const known = match && (match[2] ? SECTIONS[match[1]]?.includes(match[2]) : WHOLE.includes(match[1]));
    if (!known) throw new Error(`line ${index + 1}: unknown key`);
    let value;
    try {
      value = JSON.parse(match[3]);
    } catch {
      throw new Error(`line ${index + 1}: unreadable value`);
    }
    if (match[2]) def[match[1]][match[2]] = value;
    else def[match[1]] = value;
  });
  return def;
}

// Leaf paths ("identity.name", "actions") whose values differ between a and b.
export function changedFields(a, b) {
  const changed = [];
  for (const [section, keys] of Object.entries(SECTIONS)) {
    for (const key of keys) {
      if (digestOf(a?.[section]?.[key]) !== digestOf(b?.[section]?.[key])) changed.push(`${section}.${key}`);
    }
  }
  for (const key of WHOLE) if (digestOf(a?.[key]) !== digestOf(b?.[key])) changed.push(key);
  return changed;
}

export function npcIssues(def) {
  const issues = [];
  const issue = (path, code, severity, message) => issues.push({ path, code, severity, message });
  const name = def.identity?.name;
  if (typeof name !== 'string' || name.trim() === '') issue('identity.name', 'required', 'error', 'an NPC needs a name');
  const size = def.identity?.size;
  if (size !== null && size !== undefined && (!Number.isInteger(size) || size < 1 || size > 5)) {
    issue('identity.size', 'range', 'error', 'size must be 1 to 5 tiles');
  }
  if (!Array.isArray(def.actions) || def.actions.length > 5) {
    issue('actions', 'slots', 'error', 'actions must be a list of at most 5 slots');
  }
  if (!Array.isArray(def.models?.body) || def.models.body.length === 0) {
    issue('models.body', 'empty', 'warning', 'the NPC has no body model');
  }
  return issues;
}

const fieldsOf = (id, def) => ({
  id,
  name: def.identity?.name ?? '',
  size: def.identity?.size ?? 1,
  combatLevel: def.identity?.combatLevel ?? -1,
  modelIds: def.models?.body ?? [],
  chatHeadModelIds: def.models?.chatHead ?? [],
  standingAnimation: def.animations?.standing ?? -1,
  walkingAnimation: def.animations?.walking ?? -1,
  actions: def.actions ?? [],
});

export class NpcDrafts {
  #studio;
  #saves = 0;

  // Takes over the studio's "npc" kind, so deploys of type "npc" publish these drafts.
  constructor(studio) {
    this.#studio = studio;
    const gates = () => Object.fromEntries(DEPLOY_GATES.loc.map((name) => [name, !studio.failingGates.has(name)]));
    const live = new Map(fixtureNpcs().map(([id, def]) => [String(id), { definition: def }]));
    studio.kinds.npc = new DraftPublisher({ live, gates });
  }

  get #publisher() { return this.#studio.kinds.npc; }

  ids() { return this.#studio.definitionIds('npc'); }
  has(id) { return this.#publisher.current(id) !== undefined; }
  hasDraft(id) { return this.#publisher.draft(id) !== undefined; }

  liveSha(id) { return digestOf(this.#publisher.live(id)?.definition ?? null); }

  // The revision a save or reset must name: the draft's own, or one derived from
  // the live record when there is no draft (a publish changes it too).
  revision(id) {
    const draft = this.#publisher.draft(id);
    if (draft) return draft.meta?.revision ?? `r-${digestOf(draft.definition).slice(0, 12)}`;
    return `live-${this.liveSha(id).slice(0, 12)}`;
  }

  definition(id) { return this.#publisher.current(id)?.definition; }

  // What a dry run of `def` answers.
  validation(id, def) {
    const live = this.#publisher.live(id)?.definition ?? null;
    const toml = npcToml(def);
    const issues = npcIssues(def);
    return {
      ok: !issues.some((i) => i.severity === 'error'),
      id,
      definition: def,
      liveDefinition: live,
      canonicalToml: toml,
      canonicalSha256: digestOf(toml),
      liveRecordSha256: this.liveSha(id),
      patchedRecordSha256: digestOf(def),
      encodedSize: Buffer.byteLength(JSON.stringify(def)),
      changedFields: changedFields(def, live),
      issues,
    };
  }

  detail(id, extra = {}) {
    const def = this.definition(id);
    const live = this.#publisher.live(id)?.definition ?? null;
    const draft = this.#publisher.draft(id);
    const toml = npcToml(def);
    return {
      ok: true,
      id,
      revision: this.revision(id),
      liveRecordSha256: this.liveSha(id),
      status: draft ? 'staged' : 'live',
      definition: def,
      liveDefinition: live,
      effectiveDefinition: { ...def, id },
      toml,
      canonicalToml: toml,
      fields: fieldsOf(id, def),
      changedFields: changedFields(def, live),
      issues: npcIssues(def),
      draft: draft ? this.#draftRecord(id, draft) : null,
      runtime: { store: 'emulator', drafts: this.#publisher.draftIds().length },
      ...extra,
    };
  }

  #draftRecord(id, draft) {
    const meta = draft.meta ?? {};
    return {
      schema: NPC_SCHEMA_ID,
      id,
      base_live_record_sha256: meta.base ?? this.liveSha(id),
      revision: this.revision(id),
      actor_id: meta.actorId ?? 0,
      actor_name: meta.actorName ?? '',
      saved_at: meta.savedAt ?? '',
      changed_fields: changedFields(draft.definition, this.#publisher.live(id)?.definition ?? null),
    };
  }

  // Stages `def` as the draft of `id` with a history entry; returns the commit.
  save(id, def, account) {
    this.#saves += 1;
    const meta = {
      revision: `r${this.#saves}`, base: this.liveSha(id), actorId: account.id, actorName: account.name ?? '',
      savedAt: new Date().toISOString(),
    };
    return this.#studio.save('npc', id, { definition: def, meta });
  }

  reset(id) {
    this.#publisher.discard(id);
    return this.#studio.history.commit(`reset npcs/${id}.toml`, [`npcs/${id}.toml`]);
  }

  queue() {
    const items = this.#publisher.draftIds().map(Number).sort((a, b) => a - b).map((id) => {
      const d = this.detail(id);
      return { id, name: d.fields.name, revision: d.revision, liveRecordSha256: d.liveRecordSha256, status: d.status,
        changedFields: d.changedFields, issues: d.issues, draft: d.draft };
    });
    const liveIds = this.#publisher.liveIds();
    return {
      ok: true,
      liveArchiveSha256: digestOf(liveIds.map((id) => this.#publisher.live(id).definition)),
      count: items.length,
      items,
      runtime: { store: 'emulator' },
    };
  }

  static schema() {
    return {
      schema: NPC_SCHEMA_ID,
      sections: { ...SECTIONS, actions: 'list of string or null, at most 5 slots', morph: 'object or null' },
    };
  }
}
