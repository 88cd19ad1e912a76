// The texture editor's rules that need no DOM: which slot opens first, how a
// page of the list is chosen, how settings are grouped and bounded, the PNG
// import checks, what save and publish allow, and the texts of a plan.

export const PAGE_SIZE = 60;
export const MAX_IMPORT_BYTES = 262144;
export const MAX_IMPORT_SIDE = 4096;
export const PNG_SIGNATURE = Object.freeze([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
export const FILTERS = Object.freeze([['all', 'All slots'], ['images', 'With images'], ['drafts', 'Saved drafts'],
  ['missing', 'Missing images']]);

const NATIVE_KEYS = ['transparentTexture', 'aByte1225', 'aShort1221', 'anInt1226'];
const HIGH_SLOT_KEYS = ['aByte1211', 'aByte1203'];
const HIGH_SLOT = 1429;

// 197 when listed, else the first slot with an image, else the first slot.
export function defaultSlot(items) {
  if (!Array.isArray(items) || items.length === 0) return null;
  return (items.find((e) => e.id === 197) ?? items.find((e) => e.has_image) ?? items[0]).id;
}

export function lastPage(total) {
  return Math.max(1, Math.ceil((Number(total) || 0) / PAGE_SIZE));
}

export function isNativeField(slot, key) {
  return NATIVE_KEYS.includes(key) || (slot >= HIGH_SLOT && HIGH_SLOT_KEYS.includes(key));
}

// { native, other } lists of the schema's fields for `slot`.
export function groupFields(slot, schema) {
  const fields = Array.isArray(schema) ? schema : [];
  return { native: fields.filter((f) => isNativeField(slot, f.key)), other: fields.filter((f) => !isNativeField(slot, f.key)) };
}

// A check box for a 0/1 flag, else a whole-number input with its bounds.
export function fieldControl(slot, field, value) {
  if (field.kind === 'flag' && (value === 0 || value === 1)) return { type: 'checkbox' };
  const max = field.key === 'aByte1211' && slot >= HIGH_SLOT ? 4 : field.max;
  return { type: 'number', min: field.min, max };
}

export function fieldValid(control, value) {
  if (control.type === 'checkbox') return value === 0 || value === 1;
  return Number.isInteger(value) && value >= control.min && value <= control.max;
}

// The refusal of a PNG file to import, or null. `header` is { width, height }
// read from the file (null when it didn't decode); `target` the texture's size.
export function importRefusal(bytes, header, target, resize) {
  if (bytes.length > MAX_IMPORT_BYTES) return 'PNG must be at most 256 KB.';
  if (bytes.length < 8 || PNG_SIGNATURE.some((b, i) => bytes[i] !== b) || !header) return 'Choose a valid PNG image.';
  if (header.width > MAX_IMPORT_SIDE || header.height > MAX_IMPORT_SIDE) return 'PNG dimensions must be at most 4096 × 4096.';
  if (!resize && (header.width !== target.width || header.height !== target.height)) {
    return `The PNG is ${header.width} × ${header.height}; this texture is ${target.width} × ${target.height}. Enable resizing to import it.`;
  }
  return null;
}

export function canSave({ dirty, formValid, detail }) {
  return Boolean(detail) && dirty && formValid && detail.draft_status !== 'stale';
}

export function canReview({ dirty, detail, mayDeploy }) {
  return Boolean(detail) && mayDeploy && !dirty && detail.draft_status === 'draft';
}

export function savedText(detail) {
  return `Draft for texture #${detail.id} saved. Review it when ready to publish.`;
}

// The lines a plan shows, or the one line of a plan without operations.
export function planLines(plan, schema) {
  if (!Array.isArray(plan?.operations) || plan.operations.length === 0) {
    return ['This draft matches the live texture. There are no changes to publish.'];
  }
  const label = (key) => schema?.find((f) => f.key === key)?.label || key;
  const changes = Array.isArray(plan.field_changes) ? plan.field_changes : [];
  const lines = [];
  if (plan.image_changed) lines.push('The image is replaced.');
  lines.push(`${changes.length} setting(s) change.`);
  for (const change of changes) lines.push(`${label(change.field)}: ${change.before} (live) → ${change.after} (draft)`);
  lines.push('A rollback backup is made before publishing; clients need a cache refresh to see the change.');
  return lines;
}

export function publishOutcome(result) {
  if (result?.published !== true) return 'Publication did not complete.';
  return `Published. Rollback backup: ${result.backup || '(none named)'}.`;
}

export function exportJson(detail, fields) {
  return JSON.stringify({ id: detail.id, cache_path: detail.cache_path, fields }, null, 2);
}

export function zoomStep(zoom, direction) {
  const next = direction > 0 ? zoom * 1.25 : zoom / 1.25;
  return Math.max(0.25, Math.min(16, next));
}
