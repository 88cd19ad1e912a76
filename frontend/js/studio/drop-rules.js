// The drop editor's rules, without a DOM: the editable copy of a table with its
// defaults, new rules, how a rule's rate reads, how a plan's gates read and
// whether a plan may be published.

const DISPLAY_KEYS = ['item_name', 'effective_chance'];
export const OWNER_TYPES = Object.freeze(['npc', 'system', 'all']);
export const ROLL_TYPES = Object.freeze(['weighted', 'independent', 'script']);
export const BEHAVIORS = Object.freeze(['item', 'quest_head', 'animated_tokens', 'random_hill_giant',
  'defender_progression', 'halt']);
export const CONDITIONS = Object.freeze(['none', 'quest_npc', 'action_not_timed_out']);
const STAGE_OF = { weighted: 40, independent: 20, script: 50 };
export const LIST_PAGE = 100;
export const SEARCH_DELAY_MS = 220;

const int = (value, fallback) => (Number.isSafeInteger(value) ? value : fallback);

function ruleCopy(rule) {
  const copy = { ...rule };
  for (const key of DISPLAY_KEYS) delete copy[key];
  return {
    ...copy,
    roll_stage: int(rule.roll_stage, 40),
    minimum_amount: int(rule.minimum_amount, 1),
    chance_denominator: int(rule.chance_denominator, 1),
    item_id: Number.isSafeInteger(rule.item_id) ? rule.item_id : null,
    enabled: rule.enabled !== false,
  };
}

// The table the editor works on: the service's "table" with the defaults filled
// in and the display-only keys left out, so it can be sent back as it is.
export function editableTable(table) {
  return {
    owner_id: table.owner_id,
    npc_name_snapshot: table.npc_name_snapshot ?? '',
    weighted_roll_max: int(table.weighted_roll_max, 1300),
    rules: (Array.isArray(table.rules) ? table.rules : []).map(ruleCopy),
  };
}

export function newRule(rollType = 'weighted') {
  const weighted = rollType === 'weighted';
  return {
    roll_stage: STAGE_OF[rollType] ?? 40, roll_type: rollType, behavior: 'item', item_id: 995, item_id_offset: 0,
    minimum_amount: 1, amount_offset: 0, weight: weighted ? 1 : 0, chance_numerator: weighted ? 0 : 1,
    chance_denominator: 1, legacy_inverted: false, member_scaled: false, condition_key: 'none',
    stop_on_match: false, announce: false, enabled: true,
  };
}

export function rateText(rule) {
  if (rule.enabled === false) return 'disabled';
  if (rule.roll_type === 'weighted') return `weight ${rule.weight ?? 0}`;
  const numerator = rule.chance_numerator ?? 0;
  const denominator = rule.chance_denominator ?? 1;
  if (rule.legacy_inverted) return `legacy threshold ${numerator}/1000`;
  if (numerator >= denominator) return 'always';
  return `${numerator} / ${denominator}`;
}

export const gateLabel = (name) => String(name ?? '').replace(/_/g, ' ');

export function canPublish(plan) {
  const gates = Array.isArray(plan?.gates) ? plan.gates : [];
  return plan?.safe_to_publish === true && gates.every((gate) => gate.passed !== false);
}

export const revisionBadge = (revision, length = 12) => (typeof revision === 'string' && revision !== ''
  ? revision.slice(0, length) : 'Catalog unavailable');

export function itemIconUrl(itemId, version) {
  const base = `/_talvo/item-icons/${itemId}.png`;
  return version ? `${base}?v=${encodeURIComponent(version)}` : base;
}

// The revision that is live after a publication.
export const publishedRevision = (publication, plan) => publication?.source_revision || plan?.candidate_revision || '';
