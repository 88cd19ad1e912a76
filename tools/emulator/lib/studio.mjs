// What the emulated studio remembers: its catalogue as one DraftPublisher per kind
// of definition (live records plus staged drafts), the content history, the
// reference cache, the model imports and which deploy gates a test made fail.

import { ContentHistory } from './content-history.mjs';
import { DraftPublisher, digestOf } from './draft-publish.mjs';
import { fixtureCatalogue, fixtureHistory, fixtureReference } from './studio-fixtures.mjs';

// The gates a deploy preview reports, per kind; every other kind uses the loc gates.
export const DEPLOY_GATES = {
  loc: ['rebuild_faithful', 'archive_decodes', 'semantic_ok', 'manifest_matches_live'],
  interface: ['base_round_trip', 'current_text_only', 'candidate_text_only', 'candidate_round_trip',
    'manifest_matches_live'],
};

// The file of the content history that holds a definition.
const FOLDERS = { item: 'items', loc: 'locs', seq: 'seqs', interface: 'interfaces', npc: 'npcs' };
export const historyPath = (kind, id) => `${FOLDERS[kind]}/${id}.${kind === 'interface' ? 'json' : 'toml'}`;

export function parseHistoryPath(path) {
  const match = /^([a-z]+)\/(\d+)\.(toml|json)$/.exec(path);
  const kind = match && Object.keys(FOLDERS).find((k) => FOLDERS[k] === match[1]);
  return kind ? { kind, id: match[2] } : null;
}

export class StudioState {
  constructor() {
    const catalogue = fixtureCatalogue();
    // Names of gates that fail every preview until a test clears them.
    this.failingGates = new Set();
    const gatesOf = (kind) => () => Object.fromEntries((DEPLOY_GATES[kind] ?? DEPLOY_GATES.loc)
      .map((name) => [name, !this.failingGates.has(name)]));
    this.kinds = {};
    for (const kind of ['item', 'loc', 'seq', 'interface', 'npc']) {
      this.kinds[kind] = new DraftPublisher({ live: catalogue[`${FOLDERS[kind]}`] ?? new Map(), gates: gatesOf(kind) });
    }
    this.models = new DraftPublisher({ live: catalogue.models, gates: () => ({ converts: true }) });
    this.textures = catalogue.textures;
    this.animArchives = catalogue.animArchives;
    this.seqUsedBy = catalogue.seqUsedBy;
    this.reference = fixtureReference();
    this.modelImports = new Map();  // plan token -> target model id
    this.history = new ContentHistory(fixtureHistory());
    // The seeded whip commit can be reverted to the price before it.
    const whip = this.kinds.item.live('4151');
    this.history.find(this.history.page({ limit: 1 }).entries[0].sha).before['items/4151.toml'] = {
      toml: whip.toml.replace('120001', '100000'), fields: { ...whip.fields, cost: 100000 },
    };
  }

  // Stages a definition and records the edit in the history.
  save(kind, id, record) {
    const before = this.kinds[kind].current(id);
    this.kinds[kind].stage(id, record);
    return this.history.commit(`edit ${historyPath(kind, id)}`, [historyPath(kind, id)],
      { [historyPath(kind, id)]: before });
  }

  definitionIds(kind) {
    const publisher = this.kinds[kind];
    return [...new Set([...publisher.liveIds(), ...publisher.draftIds()])].map(Number).sort((a, b) => a - b);
  }

  static digest(value) { return digestOf(value); }
}
