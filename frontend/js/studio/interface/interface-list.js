// The interface list: 200 a page with the search, parent, type and
// top-level filters; a row opens its interface. Texts from the services are
// set as text, never as markup.
import { dom, shell } from '../../shell-state.js';
import { listRow } from './interface-rules.js';

const PER_PAGE = 200;
const list = { page: 1, total: 0 };

function cell(text, className) {
  const td = document.createElement('td');
  td.textContent = text;
  if (className) td.className = className;
  return td;
}

function rowFor(entry, open) {
  const row = listRow(entry);
  const tr = document.createElement('tr');
  const idCell = document.createElement('td');
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'iface-open';
  button.textContent = row.id;
  button.setAttribute('aria-label', `Open interface ${row.id}`);
  button.addEventListener('click', () => open(Number(row.id)));
  idCell.append(button);
  const label = cell(row.label, 'iface-label');
  if (row.children) label.append(Object.assign(document.createElement('span'), { className: 'iface-mark', textContent: ' ▸' }));
  const parent = cell(row.parent);
  if (row.root) parent.append(Object.assign(document.createElement('span'), { className: 'iface-root', textContent: ' ROOT' }));
  tr.append(idCell, cell(row.type), parent, label);
  return tr;
}

function filters() {
  return [
    dom('ifaceSearch').value.trim(), dom('ifaceParent').value.trim(), dom('ifaceType').value,
    dom('ifaceTopLevel').checked,
  ];
}

export async function loadList(open, status) {
  let answer;
  try {
    answer = await shell.backend.call('CacheListInterfaces', ...filters(), list.page, PER_PAGE);
  } catch (error) {
    status(`Couldn't list the interfaces: ${error.message}`, 'error');
    return;
  }
  const items = Array.isArray(answer?.items) ? answer.items : [];
  list.total = Number(answer?.total) || 0;
  dom('ifaceRows').replaceChildren(...items.map((entry) => rowFor(entry, open)));
  const pages = Math.max(1, Math.ceil(list.total / PER_PAGE));
  dom('ifacePage').textContent = `Page ${list.page} of ${pages} · ${list.total} interfaces`;
  dom('ifacePrev').disabled = list.page <= 1;
  dom('ifaceNext').disabled = list.page >= pages;
}

export function wireList(open, status) {
  const reload = () => loadList(open, status);
  dom('ifaceFilters').addEventListener('submit', (event) => {
    event.preventDefault();
    list.page = 1;
    reload();
  });
  dom('ifacePrev').addEventListener('click', () => {
    list.page = Math.max(1, list.page - 1);
    reload();
  });
  dom('ifaceNext').addEventListener('click', () => {
    list.page += 1;
    reload();
  });
  return reload;
}
