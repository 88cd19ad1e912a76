// The emulated texture slots: each slot's image (a PNG) and native settings as
// one record of a DraftPublisher, so drafts, plan tokens and publishing follow
// the services' one protocol. A revision names the record a client saw (the
// draft's when there is one), so a save or preview against an older view is
// refused. Single-threaded like the rest of the emulator.

import { createHash } from 'node:crypto';

import { DraftPublisher, digestOf } from './draft-publish.mjs';
import { brickTexture, pngHeader } from './texture-png.mjs';

export const NATIVE_SIZES = [64, 128];

export const TEXTURE_SCHEMA = [
  { key: 'transparentTexture', label: 'Transparent', kind: 'flag', min: 0, max: 1, help: 'Alpha is kept when drawn.' },
  { key: 'aByte1225', label: 'Brightness level', kind: 'byte', min: 0, max: 127, help: 'Native brightness step.' },
  { key: 'aShort1221', label: 'Average colour', kind: 'short', min: 0, max: 65535, help: 'HSL colour used at distance.' },
  { key: 'anInt1226', label: 'Texture flags', kind: 'int', min: 0, max: 255, help: 'Native flags.' },
  { key: 'aByte1211', label: 'Animation direction', kind: 'byte', min: 0, max: 8, help: '0 still, 1-4 directions.' },
  { key: 'aByte1203', label: 'Animation speed', kind: 'byte', min: 0, max: 127, help: 'Pixels per tick.' },
  { key: 'repeatMode', label: 'Repeat mode', kind: 'byte', min: 0, max: 3, help: 'Edge wrapping.' },
];

const sha256 = (bytes) => createHash('sha256').update(bytes ?? '').digest('hex');
const revisionOf = (record) => (record ? digestOf({ fields: record.fields, png: sha256(record.png) }).slice(0, 16) : '');

function fixtureSlots() {
  const fields = (seed, extra = {}) => ({
    transparentTexture: seed % 2, aByte1225: seed % 100, aShort1221: seed * 101, anInt1226: 0,
    aByte1211: 0, aByte1203: 0, repeatMode: 0, ...extra,
  });
  const slot = (id, name, png, extra) => [String(id), { name, png, fields: fields(id, extra) }];
  return new Map([
    slot(0, 'brick', brickTexture(64, 1)),
    slot(1, 'water', brickTexture(64, 2), { aByte1211: 1, aByte1203: 2 }),
    slot(2, 'grass', brickTexture(128, 3)),
    slot(3, 'lava', null),
    slot(197, 'marble', brickTexture(64, 197)),
    slot(1429, 'rune glow', brickTexture(64, 9), { aByte1211: 3 }),
  ]);
}

export class TextureState {
  constructor() {
    this.slots = new DraftPublisher({ live: fixtureSlots(), gates: () => ({ png_decodes: true }) });
    this.backups = 0;
  }

  ids() {
    return [...new Set([...this.slots.liveIds(), ...this.slots.draftIds()])].map(Number).sort((a, b) => a - b);
  }

  status(id) { return this.slots.draft(id) ? 'draft' : 'live'; }
  revision(id) { return revisionOf(this.slots.current(id)); }

  entry(id) {
    const record = this.slots.current(id);
    return { id, name: record.name, has_image: record.png !== null, has_definition: true, draft_status: this.status(id) };
  }

  image(record) {
    if (!record?.png) return null;
    const header = pngHeader(record.png);
    return { width: header.width, height: header.height, source_type: 1, format: 'png', bytes: record.png.length,
      sha256: sha256(record.png), has_alpha: header.hasAlpha };
  }

  detail(id) {
    const record = this.slots.current(id);
    const live = this.slots.live(id);
    return {
      id, fields: record.fields, live_fields: live?.fields ?? {}, schema: TEXTURE_SCHEMA, image: this.image(record),
      revision: this.revision(id), live_revision: revisionOf(live), draft_status: this.status(id),
      image_changed: sha256(record.png) !== sha256(live?.png), cache_path: `textures/${id}.png`, has_definition: true,
    };
  }

  // Why `fields` can't be stored, or null.
  fieldsRefusal(fields) {
    if (fields === null || typeof fields !== 'object' || Array.isArray(fields)) return 'fields must be an object';
    for (const [key, value] of Object.entries(fields)) {
      const field = TEXTURE_SCHEMA.find((f) => f.key === key);
      if (!field) return `unknown field ${key}`;
      if (!Number.isInteger(value) || value < field.min || value > field.max) return `field ${key} out of range`;
    }
    return null;
  }

  stage(id, fields, png) {
    const current = this.slots.current(id);
    this.slots.stage(id, { name: current.name, png: png ?? current.png, fields: { ...current.fields, ...fields } });
  }

  // The operations and setting changes between live and the draft of `id`.
  changes(id) {
    const live = this.slots.live(id);
    const draft = this.slots.draft(id);
    if (!draft) return { operations: [], field_changes: [], image_changed: false };
    const operations = [];
    const imageChanged = sha256(draft.png) !== sha256(live.png);
    if (imageChanged) {
      operations.push({ path: `textures/${id}.png`, before: sha256(live.png), after: sha256(draft.png), bytes: draft.png.length });
    }
    const fieldChanges = TEXTURE_SCHEMA.map((f) => f.key)
      .filter((key) => draft.fields[key] !== live.fields[key])
      .map((key) => ({ field: key, before: live.fields[key] ?? 0, after: draft.fields[key] ?? 0 }));
    if (fieldChanges.length > 0) {
      const text = JSON.stringify(draft.fields);
      operations.push({ path: `definitions/textures/${id}.json`, before: digestOf(live.fields), after: digestOf(draft.fields),
        bytes: Buffer.byteLength(text) });
    }
    return { operations, field_changes: fieldChanges, image_changed: imageChanged };
  }

  plan(id) {
    const changes = this.changes(id);
    const plan = changes.operations.length > 0 ? this.slots.preview([id]) : { plan_token: '' };
    return { id, revision: this.revision(id), plan_token: plan.plan_token, plan_sha256: digestOf(changes.operations), ...changes };
  }

  publish(id) {
    const { operations } = this.changes(id);
    this.slots.publish([id]);
    this.backups += 1;
    return { published: true, backup: `textures-${id}-backup-${this.backups}`, plan_sha256: digestOf(operations),
      files: operations, detail: this.detail(id) };
  }
}

// A PNG upload's bytes when they are a texture of a native size, else the refusal.
export function decodeTextureUpload(dataUrl) {
  const prefix = 'data:image/png;base64,';
  if (typeof dataUrl !== 'string' || !dataUrl.startsWith(prefix)) return { error: 'png must be a PNG data URL' };
  const bytes = Buffer.from(dataUrl.slice(prefix.length), 'base64');
  const header = pngHeader(bytes);
  if (!header) return { error: 'png does not decode' };
  if (header.width !== header.height || !NATIVE_SIZES.includes(header.width)) {
    return { error: 'image must be a 64 × 64 or 128 × 128 PNG' };
  }
  return { bytes };
}
