// The drop editor's rule list: one card per rule with its fields and rate, and
// the item's icon. Edits change the table in place and call `onEdit`.
import {
  BEHAVIORS, CONDITIONS, ROLL_TYPES, itemIconUrl, rateText,
} from './drop-rules.js';
import { actionButton, checkInput, element, labelled, numberInput, selectInput } from './studio-dom.js';

const NUMBER_FIELDS = [
  ['roll_stage', 'Stage'], ['item_id', 'Item'], ['item_id_offset', 'Item offset'], ['minimum_amount', 'Amount'],
  ['amount_offset', 'Amount offset'], ['weight', 'Weight'], ['chance_numerator', 'Chance'], ['chance_denominator', 'Out of'],
];
const FLAGS = [['enabled', 'Enabled'], ['legacy_inverted', 'Legacy'], ['member_scaled', 'Members'],
  ['stop_on_match', 'Stop on match'], ['announce', 'Announce']];

const wholeOrNull = (text) => (/^-?\d+$/.test(text.trim()) ? Number(text) : null);

function ruleCard(rule, index, { iconVersion, onEdit, onRemove }) {
  const item = element('li', 'drop-rule');
  const head = element('div', 'drop-rule-head');
  const icon = element('img', 'drop-rule-icon');
  icon.alt = '';
  const setIcon = () => {
    icon.classList.toggle('hide', rule.item_id === null);
    if (rule.item_id !== null) icon.src = itemIconUrl(rule.item_id, iconVersion);
  };
  setIcon();
  const rate = element('span', 'drop-rule-rate', rateText(rule));
  const title = element('span', 'drop-rule-title', `Rule ${index + 1}`);
  head.append(icon, title, rate, actionButton('Remove', 'button-ghost', () => onRemove(index)));
  const edited = () => {
    rate.textContent = rateText(rule);
    onEdit();
  };
  const fields = element('div', 'drop-rule-fields');
  fields.append(
    labelled('Roll type', selectInput(ROLL_TYPES, rule.roll_type, (v) => { rule.roll_type = v; edited(); })),
    labelled('Behaviour', selectInput(BEHAVIORS, rule.behavior, (v) => { rule.behavior = v; edited(); })),
    labelled('Condition', selectInput(CONDITIONS, rule.condition_key ?? 'none', (v) => { rule.condition_key = v; edited(); })),
  );
  for (const [key, label] of NUMBER_FIELDS) {
    const input = numberInput(rule[key], (text) => {
      rule[key] = key === 'item_id' ? wholeOrNull(text) : (wholeOrNull(text) ?? 0);
      if (key === 'item_id') setIcon();
      edited();
    });
    input.dataset.key = key;
    fields.append(labelled(label, input));
  }
  const flags = element('div', 'drop-rule-flags');
  for (const [key, label] of FLAGS) {
    flags.append(checkInput(label, key === 'enabled' ? rule.enabled !== false : rule[key] === true, (on) => {
      rule[key] = on;
      edited();
    }));
  }
  item.append(head, fields, flags);
  return item;
}

export function drawRules(list, table, options) {
  list.replaceChildren(...table.rules.map((rule, index) => ruleCard(rule, index, options)));
}
