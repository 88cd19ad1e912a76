// The object view's rules, without a DOM: which source lists what, how an
// object's fields read, the loc deploy's texts and outcome, and what a model
// import may send.

export const PAGE_SIZE = 200;
export const SEARCH_DELAY_MS = 250;

// The two sources and the methods that list and read their objects.
export const SOURCES = Object.freeze({
  talvo: { list: 'CacheListLocs', get: 'CacheGetLoc', editable: true },
  reference: { list: 'CacheListReferenceObjects', get: 'CacheGetReferenceObject', editable: false },
});

// The gates of a loc deploy, in the order they are shown.
export const LOC_GATES = Object.freeze(['rebuild_faithful', 'archive_decodes', 'semantic_ok', 'manifest_matches_live']);

const MAX_REFERENCE_ID = 131069;

export function objectName(detail) {
  const name = detail?.fields?.name;
  return typeof name === 'string' && name !== '' ? name : '(unnamed)';
}

function isEmpty(value) {
  if (value === null || value === undefined || value === '') return true;
  if (Array.isArray(value)) return value.length === 0;
  return typeof value === 'object' && Object.keys(value).length === 0;
}

function valueText(value) {
  if (Array.isArray(value)) return value.map((item) => (typeof item === 'object' && item !== null ? JSON.stringify(item) : String(item))).join(', ');
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

// [[key, text]] of the fields that hold something, lists comma-separated.
export function fieldRows(fields) {
  if (fields === null || typeof fields !== 'object' || Array.isArray(fields)) return [];
  return Object.entries(fields).filter(([, value]) => !isEmpty(value)).map(([key, value]) => [key, valueText(value)]);
}

const intList = (value) => (Array.isArray(value) ? value.filter(Number.isInteger) : []);

// What the model preview shows of an object: its models and recolours.
export function modelSummary(fields) {
  return {
    modelIds: intList(fields?.modelIds),
    recolorOriginal: intList(fields?.recolorOriginal),
    recolorTarget: intList(fields?.recolorTarget),
  };
}

export function fetchedText(fetchedAt) {
  return typeof fetchedAt === 'string' && fetchedAt !== '' ? `Reference cache fetched ${fetchedAt}` : 'Reference cache not fetched yet';
}

export function pageText(page, per, total) {
  const pages = Math.max(1, Math.ceil((Number(total) || 0) / (per || PAGE_SIZE)));
  return `Page ${page} of ${pages} · ${Number(total) || 0} object(s)`;
}

export function hasNextPage(page, per, total) {
  return page * (per || PAGE_SIZE) < (Number(total) || 0);
}

export function saveStatus(result) {
  return `Saved ${result?.size ?? 0} bytes · ${String(result?.sha256 ?? '').slice(0, 8)}`;
}

// "rebuild_faithful ✓ · archive_decodes ✗ …" for the loc gates.
export function gateLine(gates) {
  return LOC_GATES.map((name) => `${name} ${gates?.[name] === true ? '✓' : '✗'}`).join(' · ');
}

// The preview's verdict: null when the publish may be offered, else the text to show.
export function deployBlocker(preview) {
  return preview?.safe_to_publish === true ? null : `not safe to publish (${gateLine(preview?.gates)})`;
}

export function deployPrompt(name, id, pendingEdits) {
  const edits = pendingEdits === 0 ? 'no change vs live' : `${pendingEdits ?? 0} pending edit(s)`;
  return `Publish object ${name} (#${id}) to the live cache? ${edits}.`;
}

export function deployOutcome(result, id) {
  if (result?.published === true) return `Published object ${id} in ${result.elapsed_ms ?? 0} ms.`;
  if (result?.refused === true) return 'server refused: a safety gate failed';
  return `publish did not complete: ${result?.error ?? ''}`;
}

const isReferenceId = (id) => Number.isInteger(id) && id >= 0 && id <= MAX_REFERENCE_ID;

// The arguments of CachePreviewModelImport, or { error } for a choice the
// launcher would refuse anyway. "new" sends no target (-1).
export function importArguments(objectId, modelId, mode, target) {
  if (!isReferenceId(objectId) || !isReferenceId(modelId) || (mode !== 'new' && mode !== 'replace')) {
    return { error: 'invalid model import selection' };
  }
  if (mode === 'new') return { args: [objectId, modelId, 'new', -1] };
  const targetId = typeof target === 'string' && /^\d+$/.test(target.trim()) ? Number(target) : target;
  if (!isReferenceId(targetId)) return { error: 'invalid replacement model id' };
  return { args: [objectId, modelId, 'replace', targetId] };
}

export function importProblem(preview) {
  return preview?.safe_to_publish === true && typeof preview.plan_token === 'string' && preview.plan_token !== ''
    ? null : 'Import validation did not pass.';
}

export function meshText(label, mesh) {
  if (!mesh) return '';
  return `${label}: model ${mesh.id}, ${mesh.vertexCount ?? 0} vertices, ${mesh.triangleCount ?? 0} triangles`;
}

export function importOutcome(result) {
  return result?.published === true ? `Imported as model ${result.target_model_id}.` : 'The import did not complete.';
}
