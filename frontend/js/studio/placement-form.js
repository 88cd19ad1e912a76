// The placement editor's form: one field per value of the edited placement.
// Field texts are kept as typed so the local check can see them; `read()`
// gives the placement when every number is whole and in its limits.
import { LIMITS, WALK_TYPES, localIssue } from './placement-rules.js';
import { checkInput, element, labelled, selectInput } from './studio-dom.js';

const NUMBER_FIELDS = [['npc_id', 'NPC id'], ['x', 'X'], ['y', 'Y'], ['plane', 'Plane'],
  ['min_x', 'Min X'], ['max_x', 'Max X'], ['min_y', 'Min Y'], ['max_y', 'Max Y']];

export function createPlacementForm(root, { onChange }) {
  let texts = {};
  let placement = null;
  const inputs = new Map();

  function build() {
    const grid = element('div', 'placement-fields');
    for (const [key, label] of NUMBER_FIELDS) {
      const input = element('input', 'input');
      input.type = 'text';
      input.inputMode = 'numeric';
      input.id = `placementField-${key}`;
      const [min, max] = LIMITS[key];
      input.title = `${min} to ${max}`;
      input.addEventListener('input', () => { texts[key] = input.value; onChange(); });
      inputs.set(key, input);
      grid.append(labelled(`${label} (${min}–${max})`, input));
    }
    const walk = selectInput(WALK_TYPES, 2, (value) => { texts.walk_type = value; onChange(); });
    walk.id = 'placementField-walk_type';
    inputs.set('walk_type', walk);
    const bounds = checkInput('Roaming bounds', false, (on) => { placement.bounds_enabled = on; onChange(); });
    inputs.set('bounds_enabled', bounds.querySelector('input'));
    const description = element('input', 'input');
    description.id = 'placementField-description';
    description.maxLength = 120;
    description.addEventListener('input', () => { placement.description = description.value; placement.descriptionTouched = true; onChange(); });
    inputs.set('description', description);
    grid.append(labelled('Movement', walk), labelled('Description', description), bounds);
    root.replaceChildren(grid);
  }

  function show(next) {
    placement = { ...next };
    texts = {};
    for (const [key] of NUMBER_FIELDS) {
      texts[key] = String(next[key]);
      inputs.get(key).value = texts[key];
    }
    texts.walk_type = String(next.walk_type);
    inputs.get('walk_type').value = texts.walk_type;
    inputs.get('bounds_enabled').checked = next.bounds_enabled;
    inputs.get('description').value = next.description;
  }

  // Sets one value from outside the form (a drag on the map, a chosen NPC).
  function set(key, value) {
    if (key === 'description') {
      placement.description = value;
      inputs.get('description').value = value;
      return;
    }
    texts[key] = String(value);
    inputs.get(key).value = texts[key];
  }

  function read() {
    if (!placement || localIssue(texts)) return { issue: placement ? localIssue(texts) : null, placement: null };
    const numbers = Object.fromEntries(Object.entries(texts).map(([key, text]) => [key, Number(text)]));
    const result = { ...placement, ...numbers };
    delete result.descriptionTouched;
    return { issue: null, placement: result };
  }

  build();
  return {
    show, set, read,
    get descriptionTouched() { return placement?.descriptionTouched === true; },
    get open() { return placement !== null; },
  };
}
