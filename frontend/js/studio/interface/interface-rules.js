// The interface editor's rules, free of the page: type names, what the
// inspector edits per type, how a definition's numbers become colours,
// alpha, lines of text and fonts, where the root sits in a stage region, how
// the list shows an entry, and how an edited value is stored.

export const TYPE_NAMES = Object.freeze([
  'container', 'text', 'inv', 'rect', 'label', 'sprite', 'model', 'inv-list', 'tooltip',
]);

export const INSPECTOR_NAMES = Object.freeze([
  'Container', 'ModelList', 'Inventory', 'Box', 'Text', 'Sprite', 'Model', 'Item List', 'Tooltip',
]);

// Kinds of input: a check box stores a bool, a colour a 0xRRGGBB integer,
// an integer its number, text its text.
const bool = (label, key) => ({ label, key, kind: 'bool' });
const colour = (label, key) => ({ label, key, kind: 'colour' });
const int = (label, key) => ({ label, key, kind: 'int' });
const text = (label, key) => ({ label, key, kind: 'text' });

export const COMMON_FIELDS = Object.freeze([
  int('interfaceId', 'interfaceId'), int('parentId', 'parentId'), int('type', 'type'),
  int('atActionType', 'atActionType'), int('contentType', 'contentType'), int('width', 'width'),
  int('height', 'height'), int('opacity', 'opacity'), int('hoverType', 'hoverType'), text('tooltip', 'tooltip'),
]);

export const TYPE_FIELDS = Object.freeze([
  [int('scrollMax', 'scrollMax'), bool('mouseoverTriggered', 'isMouseoverTriggered')],
  [int('scrollMax', 'scrollMax')],
  [bool('inventoryInterface', 'isInventoryInterface'), bool('usableItemInterface', 'usableItemInterface'),
    int('invSpritePadX', 'invSpritePadX'), int('invSpritePadY', 'invSpritePadY'),
    text('selectedActionName', 'selectedActionName'), text('spellName', 'spellName'),
    int('spellUsableOn', 'spellUsableOn')],
  [bool('filled', 'isFilled'), colour('disabledColor', 'disabledColor'), colour('enabledColor', 'enabledColor'),
    colour('mouseOverDisabledColor', 'anInt219'), colour('mouseOverEnabledColor', 'anInt216')],
  [text('disabledText', 'disabledMessage'), text('enabledText', 'enabledMessage'), bool('centered', 'centerText'),
    bool('shadowed', 'textShadow'), int('fontId', 'fontIndex'), colour('textColor', 'textColor'),
    colour('disabledColor', 'disabledColor'), colour('enabledColor', 'enabledColor')],
  [text('disabledSpriteName', 'spriteDisabledName'), text('enabledSpriteName', 'spriteEnabledName'),
    int('disabledSpriteId', 'anInt233')],
  [int('modelZoom', 'modelZoom'), int('verticalRotation', 'modelRotation1'),
    int('horizontalRotation', 'modelRotation2'), int('disabledMediaType', 'defaultMediaType'),
    int('disabledMediaId', 'mediaID'), int('enabledMediaType', 'enabledMediaType'),
    int('enabledMediaId', 'enabledMediaId')],
  [bool('inventoryInterface', 'type7IsInventoryInterface'), bool('centered', 'type7CenterText'),
    bool('shadowed', 'type7TextShadow'), colour('disabledColor', 'disabledColor'),
    int('invSpritePadX', 'invSpritePadX'), int('invSpritePadY', 'invSpritePadY')],
  [text('disabledText', 'disabledMessage')],
].map(Object.freeze));

export const REGIONS = Object.freeze({
  Screen: [512, 334], Inventory: [190, 261], Chatbox: [479, 96], Fullscreen: [765, 503],
});

// The root is drawn at least this size.
export const MIN_ROOT = 32;

export function typeName(type) {
  return TYPE_NAMES[type] ?? `type ${type}`;
}

export function inspectorFields(type) {
  return [...COMMON_FIELDS, ...(TYPE_FIELDS[type] ?? [])];
}

const integer = (value, fallback = 0) => (Number.isFinite(Number(value)) && value !== null && value !== ''
  ? Math.trunc(Number(value)) : fallback);

// A colour integer as #rrggbb, or '' for 0 (no colour).
export function colourText(value) {
  const n = integer(value);
  return n > 0 ? `#${(n & 0xffffff).toString(16).padStart(6, '0')}` : '';
}

// The integer of a #rrggbb text; 0 when it isn't one.
export function colourValue(textValue) {
  const match = /^#([0-9a-f]{6})$/i.exec(String(textValue ?? '').trim());
  return match ? Number.parseInt(match[1], 16) : 0;
}

// What an inspector input stores for its kind.
export function storedValue(kind, raw) {
  switch (kind) {
    case 'bool': return raw === true;
    case 'colour': return colourValue(raw);
    case 'int': {
      const n = Number.parseInt(String(raw ?? '').trim(), 10);
      return Number.isFinite(n) ? n : 0;
    }
    default: return String(raw ?? '');
  }
}

// Opacity is a byte: 0 opaque, otherwise (256 - opacity) / 256.
export function opacityAlpha(opacity) {
  const n = integer(opacity) & 0xff;
  return n === 0 ? 1 : (256 - n) / 256;
}

// A text's lines: split at line feeds and at a literal backslash-n.
export function textLines(message) {
  return String(message ?? '').split(/\n|\\n/);
}

const FONT_SIZES = [11, 12, 12, 8];

export function fontFor(fontIndex) {
  const index = integer(fontIndex);
  const size = FONT_SIZES[index] ?? FONT_SIZES[0];
  return `${index === 2 ? 'bold ' : ''}${size}px monospace`;
}

export function textColour(def) {
  for (const key of ['textColor', 'disabledColor']) {
    const value = colourText(def[key]);
    if (value) return value;
  }
  return '#ffeb3b';
}

// Where the root goes in a region: centred, never above or left of it.
export function rootPlacement(regionName, def) {
  const [regionWidth, regionHeight] = REGIONS[regionName] ?? REGIONS.Screen;
  const width = Math.max(MIN_ROOT, integer(def?.width));
  const height = Math.max(MIN_ROOT, integer(def?.height));
  return {
    x: Math.max(0, Math.floor((regionWidth - width) / 2)),
    y: Math.max(0, Math.floor((regionHeight - height) / 2)),
    width,
    height,
  };
}

// The first present key's value, else `fallback`.
function firstPresent(def, keys, fallback) {
  for (const key of keys) if (def[key] !== undefined && def[key] !== null) return integer(def[key], fallback);
  return fallback;
}

export function modelMedia(def) {
  return {
    mediaType: firstPresent(def, ['mediaType', 'disabledMediaType', 'defaultMediaType'], 0),
    mediaId: firstPresent(def, ['mediaID', 'mediaId', 'disabledMediaId'], -1),
  };
}

// Head models for a widget at most 100 x 120, the full figure otherwise.
export function avatarModels(avatar, width, height) {
  const small = integer(width) <= 100 && integer(height) <= 120;
  if (small) return avatar?.head ?? avatar?.full ?? null;
  return avatar?.full ?? avatar?.head ?? null;
}

// What a model widget shows when 3D is off (or it has nothing to render),
// by its media type.
export function modelPlaceholder(mediaType, mediaId) {
  if (mediaType === 0) return 'player';
  if (mediaType === 1) return `model #${mediaId}`;
  if (mediaType === 2) return `npc #${mediaId}`;
  return `model (type ${mediaType})`;
}

// What a model widget renders with 3D on: the preview player's avatar for
// media types 0 and 2, the model itself for type 1 with an id; else nothing.
export function modelSource(mediaType, mediaId) {
  if (mediaType === 0 || mediaType === 2) return { avatar: true };
  if (mediaType === 1 && mediaId >= 0) return { modelId: mediaId };
  return null;
}

// A sprite widget's name, and whether it is fetched: "#123" is a numeric
// override that is not previewed.
export function spriteName(def) {
  const name = String(def.spriteDisabledName || def.spriteEnabledName || '');
  return { name, fetched: name !== '' && !name.startsWith('#') };
}

// One list row's cells.
export function listRow(entry) {
  const label = String(entry.label ?? '');
  return {
    id: String(entry.id),
    type: typeName(entry.type),
    parent: String(entry.parent ?? ''),
    root: entry.parent === entry.id,
    label: label.length > 36 ? label.slice(0, 36) : label,
    children: entry.has_children === true,
  };
}

// A loaded definition: "def" when the services sent one, else the parsed
// "json" text; null when neither is usable.
export function definitionOf(detail) {
  if (detail?.def && typeof detail.def === 'object' && !Array.isArray(detail.def)) return detail.def;
  if (typeof detail?.json !== 'string') return null;
  try {
    const parsed = JSON.parse(detail.json);
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

// The JSON view's edit: the parsed object, or the message the view shows.
export function parseEdit(textValue) {
  try {
    return { value: JSON.parse(textValue) };
  } catch (error) {
    return { error: `Invalid JSON: ${error.message}` };
  }
}

// A child list: ids with their offsets inside the parent.
export function childrenOf(def) {
  const ids = Array.isArray(def?.children) ? def.children : [];
  const xs = Array.isArray(def?.childX) ? def.childX : [];
  const ys = Array.isArray(def?.childY) ? def.childY : [];
  return ids.map((id, i) => ({ id: integer(id, -1), x: integer(xs[i]), y: integer(ys[i]) }))
    .filter((child) => child.id >= 0);
}

export function saveButtonText(dirtyCount) {
  return `Save ${dirtyCount} dirty`;
}

export function saveReport({ saved, failed }) {
  return failed > 0 ? `saved ${saved}, failed ${failed}` : `saved ${saved}`;
}

// The status after a JSON save: size and the first 8 characters of the digest.
export function savedLine(result) {
  const sha = String(result?.sha256 ?? '').slice(0, 8);
  return `Saved ${result?.size ?? 0} bytes${sha ? ` · ${sha}` : ''}`;
}
