// What the emulated services remember of sprite groups: the source groups of the
// cache with the editor's saved drafts over them (one DraftPublisher), the artwork
// published to named sprites and textures (a second DraftPublisher, keyed
// "named:<name>" or "texture:<id>"), each key's revision, and which plan token
// previewed which destination.

import { createHash } from 'node:crypto';

import { DraftPublisher } from './draft-publish.mjs';
import { SCHEMA } from './sprite-documents.mjs';

// A frame of `width` x `height` with a border of index 1 around index 2.
function fixtureFrame(width, height, xOffset = 0, yOffset = 0) {
  const indices = Buffer.alloc(width * height);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      indices[y * width + x] = x === 0 || y === 0 || x === width - 1 || y === height - 1 ? 1 : 2;
    }
  }
  return { xOffset, yOffset, width, height, flags: 0, indices: indices.toString('base64'), alpha: null };
}

function fixtureGroup(key, canvas, frames) {
  return { schema: SCHEMA, key, maxWidth: canvas, maxHeight: canvas, palette: ['#2B2B2B', '#C8A04B'], frames };
}

export function fixtureSpriteGroups() {
  return new Map([
    ['4_0_0', fixtureGroup('4_0_0', 16, [fixtureFrame(16, 16), fixtureFrame(8, 8, 4, 4)])],
    ['4_12_0', fixtureGroup('4_12_0', 8, [fixtureFrame(8, 8)])],
    ['4_12_1', fixtureGroup('4_12_1', 8, [fixtureFrame(6, 6, 1, 1)])],
    ['5_1_2', fixtureGroup('5_1_2', 32, [fixtureFrame(32, 32), fixtureFrame(16, 16), fixtureFrame(8, 8)])],
    ['5_3_0', fixtureGroup('5_3_0', 12, [fixtureFrame(12, 12)])],
    ['5_40_7', fixtureGroup('5_40_7', 4, [fixtureFrame(4, 4)])],
    ['5_200_0', fixtureGroup('5_200_0', 24, [fixtureFrame(24, 10)])],
  ]);
}

// Destinations already live, and which groups' artwork they show.
const LIVE_TARGETS = [
  { id: 'texture:12', kind: 'texture', textureId: 12, name: 'Rock wall', key: '4_0_0' },
  { id: 'named:compass', kind: 'named', name: 'compass', key: '5_3_0' },
  { id: 'named:mapmarker', kind: 'named', name: 'mapmarker', key: '5_1_2' },
];

export const targetPath = (target) => (target.kind === 'texture'
  ? `textures/${target.id}.png` : `sprites/${target.name}.png`);

export class SpriteGroups {
  constructor() {
    this.groups = new DraftPublisher({ live: fixtureSpriteGroups() });
    this.targets = new DraftPublisher({
      live: new Map(LIVE_TARGETS.map((t) => [t.id, { sha256: createHash('sha256').update(t.id).digest('hex') }])),
      gates: () => ({ renders: true }),
    });
    this.revisions = new Map();  // key -> revision text; bumped by every save, discard and publish
    this.plans = new Map();  // plan token -> { key, id, path }
    this.backups = 0;
  }

  revision(key) { return this.revisions.get(key) ?? 'r1'; }
  bump(key) {
    const next = `r${Number(this.revision(key).slice(1)) + 1}`;
    this.revisions.set(key, next);
    return next;
  }

  keys() {
    return [...new Set([...this.groups.liveIds(), ...this.groups.draftIds()])]
      .sort((a, b) => a.localeCompare(b, 'en', { numeric: true }));
  }

  // Live targets that show `key`'s artwork.
  liveTargets(key) {
    const mine = LIVE_TARGETS.filter((t) => t.key === key);
    return {
      key,
      textures: mine.filter((t) => t.kind === 'texture').map((t) => ({ id: t.textureId, name: t.name })),
      named: mine.filter((t) => t.kind === 'named').map((t) => ({ name: t.name })),
    };
  }
}
