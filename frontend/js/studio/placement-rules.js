// The placement editor's rules, without a DOM: the editable placement with its
// defaults, the local check of its numbers, facing names, the NPC's name as a
// description and the arguments of staging.

export const LIST_PAGE = 100;
export const VALIDATE_DELAY_MS = 280;
export const LOCAL_ISSUE = 'Enter a whole number within the displayed coordinate or identifier limits.';
export const NO_IDENTITY = 'This NPC has no valid live identity.';
const MAX_DESCRIPTION = 120;

export const WALK_TYPES = Object.freeze([
  [-8, 'Fixed: north-east'], [-7, 'Fixed: south-east'], [-6, 'Fixed: north-west'], [-5, 'Fixed: south-west'],
  [-4, 'Fixed: west'], [-3, 'Fixed: south'], [-2, 'Fixed: east'], [-1, 'Fixed: north'],
  [0, 'Legacy roaming (0)'], [1, 'Legacy roaming (1)'], [2, 'Normal roaming'],
]);

// The limits of the number fields.
export const LIMITS = Object.freeze({
  npc_id: [0, 65535], x: [0, 16383], y: [0, 16383], plane: [0, 3], walk_type: [-8, 2],
  min_x: [0, 16383], max_x: [0, 16383], min_y: [0, 16383], max_y: [0, 16383],
});

export function editablePlacement(placement = {}) {
  const x = Number.isSafeInteger(placement.x) ? placement.x : 3200;
  const y = Number.isSafeInteger(placement.y) ? placement.y : 3200;
  const or = (value, fallback) => (Number.isSafeInteger(value) ? value : fallback);
  return {
    npc_id: or(placement.npc_id, 0), x, y, plane: or(placement.plane, 0), walk_type: or(placement.walk_type, 2),
    bounds_enabled: placement.bounds_enabled === true,
    min_x: or(placement.min_x, x), max_x: or(placement.max_x, x), min_y: or(placement.min_y, y), max_y: or(placement.max_y, y),
    description: typeof placement.description === 'string' ? placement.description : '',
  };
}

// The placement to edit when a placement opens: its staged update when there is
// one, else the live one.
export function placementToEdit(detail) {
  const draft = detail?.draft;
  if (draft?.operation === 'update' && draft.placement) return editablePlacement(draft.placement);
  return editablePlacement(detail?.placement ?? {});
}

// The local issue for field texts that aren't whole numbers in their limits, or null.
export function localIssue(fields) {
  for (const [key, [min, max]] of Object.entries(LIMITS)) {
    if (!(key in fields)) continue;
    const text = String(fields[key]).trim();
    if (!/^-?\d+$/.test(text) || Number(text) < min || Number(text) > max) return LOCAL_ISSUE;
  }
  return null;
}

// The description an NPC's name gives: underscores as blanks, at most 120 characters.
export const descriptionOf = (name) => String(name ?? '').replace(/_/g, ' ').slice(0, MAX_DESCRIPTION);

// The NPC name of a TalvoDefinitionGet answer: its live definition must be of
// kind "npc" with a name; null otherwise.
export function liveNpcName(detail) {
  const live = detail?.liveDefinition;
  const name = live !== null && typeof live === 'object' ? live.name : null;
  return detail?.kind === 'npc' && typeof name === 'string' && name.trim() !== '' ? name : null;
}

// NpcPlacementStage's arguments for saving the edited placement.
export function stageArgs({ key, placement, sourceRevision, draft }) {
  return [key ? 'update' : 'create', key ?? '', placement, sourceRevision, draft?.id ?? '', draft?.revision ?? 0];
}

export function deleteArgs({ key, sourceRevision, draft }) {
  return ['delete', key, null, sourceRevision, draft?.id ?? '', draft?.revision ?? 0];
}

export const walkLabel = (walkType) => WALK_TYPES.find(([value]) => value === walkType)?.[1] ?? `Walk type ${walkType}`;
