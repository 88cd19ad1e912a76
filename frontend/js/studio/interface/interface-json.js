// The JSON view of the opened interface: its common fields, actions,
// inventory sprite slots and children (each opens that child), and the raw
// definition, saved exactly as typed once it parses.
import { dom, shell } from '../../shell-state.js';
import { childrenOf, COMMON_FIELDS, parseEdit, savedLine } from './interface-rules.js';

function summaryRow(term, value) {
  const dt = document.createElement('dt');
  dt.textContent = term;
  const dd = document.createElement('dd');
  dd.textContent = value;
  return [dt, dd];
}

const listText = (value) => (Array.isArray(value) ? value.map((v) => (v === null ? '—' : String(v))).join(', ') : '');

export function showJson(id, def, open) {
  const rows = COMMON_FIELDS.filter((field) => def[field.key] !== undefined)
    .flatMap((field) => summaryRow(field.key, String(def[field.key])));
  if (Array.isArray(def.actions)) rows.push(...summaryRow('actions', listText(def.actions)));
  if (Array.isArray(def.sprites)) rows.push(...summaryRow('inventory sprite slots', listText(def.sprites)));
  dom('ifaceSummary').replaceChildren(...rows);
  const children = childrenOf(def).map((child) => {
    const item = document.createElement('li');
    const link = document.createElement('button');
    link.type = 'button';
    link.className = 'iface-child-link';
    link.textContent = `${child.id} at ${child.x}, ${child.y}`;
    link.setAttribute('aria-label', `Open child interface ${child.id}`);
    link.addEventListener('click', () => open(child.id));
    item.append(link);
    return item;
  });
  if (children.length === 0) children.push(Object.assign(document.createElement('li'), { textContent: 'None' }));
  dom('ifaceChildren').replaceChildren(...children);
  dom('ifaceJson').value = JSON.stringify(def, null, 2);
  dom('ifaceJsonSave').dataset.id = String(id);
}

// `saved(id, def)` runs after a successful save.
export function wireJson(status, saved) {
  dom('ifaceJsonSave').addEventListener('click', async () => {
    const id = Number(dom('ifaceJsonSave').dataset.id);
    const text = dom('ifaceJson').value;
    const edit = parseEdit(text);
    if (edit.error) {
      status(edit.error, 'error');
      return;
    }
    try {
      const result = await shell.backend.call('CacheSaveInterface', id, text);
      status(savedLine(result), 'ok');
      if (edit.value && typeof edit.value === 'object' && !Array.isArray(edit.value)) saved(id, edit.value);
    } catch (error) {
      status(`Couldn't save interface ${id}: ${error.message}`, 'error');
    }
  });
}
