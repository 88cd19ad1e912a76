// Pure rules of the item and NPC balance editors (the game server's own
// configuration values): which fields each kind edits, how typed text becomes
// a value, the labels and messages, and what a review says. No DOM, so
// node --test covers it with tables of cases.

export const ITEM_FIELDS = Object.freeze([
  { key: 'name', label: 'Name', type: 'text' },
  { key: 'examine', label: 'Examine text', type: 'text' },
  { key: 'price', label: 'Price', type: 'integer' },
  { key: 'weight', label: 'Weight', type: 'number' },
  ...['meleeAccuracy', 'rangedAccuracy', 'magicAccuracy', 'meleeDefence', 'rangedDefence', 'magicDefence',
    'meleeStrength', 'rangedStrength', 'magicStrength', 'prayer'].map((key) => ({
    key, label: key.replace(/([A-Z])/g, ' $1').replace(/^./, (c) => c.toUpperCase()), type: 'integer',
  })),
]);

export const COMBAT_TYPES = Object.freeze([
  ['', 'Code-derived (no CFG override)'],
  ['0', '0 · Melee'],
  ['1', '1 · Magic'],
  ['2', '2 · 50% magic / 50% melee'],
  ['3', '3 · 66% magic / 33% melee'],
  ['4', '4 · 75% magic / 25% melee'],
  ['5', '5 · 66% melee / 33% magic'],
  ['6', '6 · 75% melee / 25% magic'],
]);

export const NPC_FIELDS = Object.freeze([
  { key: 'name', label: 'Name', type: 'text', maxLength: 80 },
  { key: 'combatLevel', label: 'Combat level', type: 'integer', min: 0, max: 65535 },
  { key: 'health', label: 'Health', type: 'integer', min: 0, max: 2147483647 },
  { key: 'size', label: 'Size', type: 'integer', min: 0, max: 127 },
  { key: 'combatTypeOverride', label: 'Combat type', type: 'combat' },
  { key: 'aggressive', label: 'Aggressive', type: 'bool' },
]);

export const fieldsOf = (kind) => (kind === 'npc' ? NPC_FIELDS : ITEM_FIELDS);

export const PAGE_SIZE = 200;
export const SEARCH_DELAY_MS = 250;

export const MESSAGES = Object.freeze({
  stale: 'The CFG changed after this draft was saved. Discard it and reload before editing.',
  saved: 'Authoritative CFG draft saved.',
  discarded: 'Draft discarded.',
  checking: 'Checking exact CFG hashes, parser round-trip, publisher, and zero-player gate…',
  publishing: 'Publishing authoritative CFG and verifying game startup…',
  published: 'Published the authoritative CFG.',
  notConfirmed: 'publisher did not confirm the CFG cutover',
  selectDraft: 'Select at least one current CFG draft.',
});

// The integer part of the typed text; empty (or no number) is 0.
export function parseInteger(text) {
  const value = Math.trunc(Number.parseFloat(String(text ?? '').trim()));
  return Number.isFinite(value) ? value : 0;
}

// The typed number; empty (or no number) is 0.
export function parseNumber(text) {
  const value = Number.parseFloat(String(text ?? '').trim());
  return Number.isFinite(value) ? value : 0;
}

// The value a field's control text stands for.
export function fieldValue(field, text) {
  if (field.type === 'integer') {
    const value = parseInteger(text);
    return field.max === undefined ? value : Math.min(field.max, Math.max(field.min, value));
  }
  if (field.type === 'number') return parseNumber(text);
  if (field.type === 'combat') return text === '' || text === null || text === undefined ? null : parseInteger(text);
  if (field.type === 'bool') return text === true;
  const value = String(text ?? '');
  return field.maxLength ? value.slice(0, field.maxLength) : value;
}

// A deep copy for the editor to work on.
export const workingCopy = (definition) => JSON.parse(JSON.stringify(definition ?? {}));

// Changed while the working copy differs from what was loaded, as serialised JSON.
export const isChanged = (working, loaded) => JSON.stringify(working ?? {}) !== JSON.stringify(loaded ?? {});

export const entryName = (entry) => (entry?.name ? String(entry.name) : '(no name)');
export const showsBadge = (status) => Boolean(status) && status !== 'clean';
export const sourceBadge = (list) => `gameserver CFG · ${String(list?.sourceRevision ?? '').slice(0, 12)}`;
export const recordLine = (detail) => `record ${String(detail?.liveRecordRevision ?? '').slice(0, 12)}`;
export const fileLines = (detail) => (detail?.sourceFiles ?? [])
  .map((file) => `${String(file?.path ?? '').split('/').pop()} ${String(file?.sha256 ?? '').slice(0, 12)}`);
export const itemIconURL = (id) => `/_talvo/item-icons/${id}.png`;

export const canSave = (detail) => detail?.status !== 'stale';
export const canDiscard = (detail) => Boolean(detail?.draft);
export const canPublish = (detail) => detail?.status === 'staged';

// Why a reviewed plan may not be published, or null when it may.
export function notSafeMessage(preview) {
  if (preview?.safeToPublish === true && preview?.planToken) return null;
  const failed = (preview?.gates ?? []).filter((gate) => gate?.passed !== true).map((gate) => String(gate?.detail ?? ''));
  return `Not safe to publish: ${failed.join(' ')}`;
}

export const gateLine = (gate) => `${gate?.name ?? ''}: ${gate?.passed === true ? 'pass' : 'FAIL'}`;

// The confirmation before a publication.
export function publishPrompt(preview) {
  const fields = [...new Set((preview?.changes ?? []).flatMap((change) => change?.changedFields ?? []))];
  return [
    `Publish the reviewed CFG plan for ${(preview?.ids ?? []).join(', ')}?`,
    `Changed fields: ${fields.length ? fields.join(', ') : 'none'}`,
    ...(preview?.gates ?? []).map(gateLine),
    'Both configuration files are backed up first and only the game service restarts.',
    'The plan fails if a player connects or a source hash changes before it is applied.',
  ].join('\n');
}

// Ids of the drafts a queue may select, ascending.
export const selectableIds = (staging) => (staging?.items ?? [])
  .filter((item) => item?.status === 'staged').map((item) => Number(item.id)).sort((a, b) => a - b);

export const ascending = (ids) => [...ids].map(Number).sort((a, b) => a - b);
