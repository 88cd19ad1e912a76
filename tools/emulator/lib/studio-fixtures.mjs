// The small catalogue the emulated studio serves: a handful of items, locs,
// sequences, interfaces, models and textures, the reference cache's objects
// and models, and the first commits of the content history. Fresh copies on
// every call, so a reset forgets every edit.
import { largeModel } from './studio-large-model.mjs';
import { variantModels, walkArchive, walkSequence } from './studio-model-fixtures.mjs';

const toml = (fields) => Object.entries(fields)
  .map(([key, value]) => `${key} = ${JSON.stringify(value)}`).join('\n').concat('\n');

function definitions(list) {
  return new Map(list.map((fields) => [String(fields.id), { toml: toml(fields), fields: { ...fields } }]));
}

// A small screen as the client stores it: a root that names itself as its
// parent (as real data does), a text, a sprite, a box and a model window
// showing the player.
function interfaceTree() {
  const defs = [
    { interfaceId: 0, parentId: 0, type: 0, label: 'Root', width: 512, height: 334,
      children: [0, 1, 2, 3, 4], childX: [0, 40, 200, 40, 300], childY: [0, 30, 100, 160, 60] },
    { interfaceId: 1, parentId: 0, type: 4, label: 'Welcome text', width: 200, height: 20,
      disabledMessage: 'Welcome to Talvo\\nEnjoy your stay', textColor: 0xffff00, fontIndex: 1, textShadow: true },
    { interfaceId: 2, parentId: 0, type: 5, label: 'Logo', width: 64, height: 64, spriteDisabledName: 'logo' },
    { interfaceId: 3, parentId: 0, type: 3, label: 'Panel', width: 120, height: 40, isFilled: true,
      disabledColor: 0x3355aa, opacity: 64 },
    { interfaceId: 4, parentId: 0, type: 6, label: 'Player', width: 90, height: 110, mediaType: 0, mediaID: -1,
      modelZoom: 600 },
  ];
  return new Map(defs.map((def) => [String(def.interfaceId), {
    id: def.interfaceId, parent: def.parentId, type: def.type, label: def.label, width: def.width, height: def.height,
    has_children: Array.isArray(def.children), def,
  }]));
}

export function fixtureCatalogue() {
  return {
    items: definitions([
      { id: 0, name: 'Dwarf remains', cost: 0, members: false },
      { id: 1, name: 'Bronze sword', cost: 26, members: false },
      { id: 2, name: 'Cannonball', cost: 5, members: true },
      { id: 4151, name: 'Abyssal whip', cost: 120001, members: true },
    ]),
    locs: definitions([
      { id: 1, name: 'Crate', modelIds: [12], recolorOriginal: [], recolorTarget: [] },
      { id: 3, name: 'Door', modelIds: [13, 14], recolorOriginal: [4], recolorTarget: [8] },
      { id: 9, name: '', modelIds: [], recolorOriginal: [], recolorTarget: [] },
    ]),
    seqs: definitions([
      { id: 808, name: 'Idle', frameCount: 1 },
    ]).set(...walkSequence()),
    interfaces: interfaceTree(),
    models: new Map([
      ['12', { name: 'crate', bytes: Buffer.from([0x00, 0x01, 0x02, 0xfd, 0xfe, 0xff]) }],
      ['13', { name: 'door frame', bytes: Buffer.from('model-13') }],
      ['14', { name: 'door leaf', bytes: Buffer.from('model-14 bytes') }],
      ...variantModels(),
      largeModel(),
    ]),
    textures: [{ id: 0, name: 'brick' }, { id: 1, name: 'water' }, { id: 2, name: 'grass' }],
    animArchives: new Map([['0', { archive: 0, frames: [{ id: 0, transforms: 3 }] }], walkArchive()]),
    seqUsedBy: new Map([['808', { seq: 808, npcs: [1], locs: [] }], ['819', { seq: 819, npcs: [{ id: 2, name: 'Cow' }], locs: [] }]]),
  };
}

// A triangle with the fields the services compute for a decoded model.
function mesh(id, scale) {
  return {
    id,
    vertexCount: 3,
    triangleCount: 1,
    positions: [0, 0, 0, scale, 0, 0, 0, scale, 0],
    triangleIndices: [0, 1, 2],
    faceColorsHsl: [6000],
    vertexSkin: [],
    triangleSkin: [],
    trianglePriority: [],
    bounds: [0, 0, 0, scale, scale, 0],
    textureIds: [],
  };
}

export function fixtureReference() {
  const objects = [
    { id: 100, name: 'Oak tree', modelIds: [500, 501], recolorOriginal: [], recolorTarget: [] },
    { id: 101, name: 'Anvil', modelIds: [502], recolorOriginal: [10], recolorTarget: [20] },
    { id: 131069, name: 'Last object', modelIds: [131069], recolorOriginal: [], recolorTarget: [] },
  ];
  return {
    objects: new Map(objects.map((fields) => [String(fields.id), { toml: toml(fields), fields }])),
    models: new Map([500, 501, 502, 131069].map((id, i) => [String(id), mesh(id, 16 + i)])),
    fetchedAt: '2026-01-01T00:00:00Z',
    configSha256: 'c0ffee'.padEnd(64, '0'),
  };
}

export function fixtureHistory() {
  return [
    { subject: 'Raise the whip price', files: ['items/4151.toml'], when: '2026-01-03T10:00:00Z' },
    { subject: 'Rename the crate', files: ['locs/1.toml'], when: '2026-01-02T10:00:00Z' },
    { subject: 'initial: import the live cache', files: ['items/0.toml', 'items/1.toml'], when: '2026-01-01T10:00:00Z' },
  ];
}
