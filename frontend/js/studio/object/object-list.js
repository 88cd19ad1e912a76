// The object list: the chosen source's objects, 200 a page, searched 250 ms
// after the last keystroke; the reference source also shows when its cache
// was fetched and refreshes it on demand. Every text from the services is set
// as text, never as markup.
import { dom, logFailure, shell } from '../../shell-state.js';
import { PAGE_SIZE, SEARCH_DELAY_MS, SOURCES, fetchedText, hasNextPage, pageText } from './object-rules.js';

const state = { source: 'talvo', search: '', page: 1, total: 0, timer: null, serial: 0, opened: null };

export function currentSource() {
  return state.source;
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function entryItem(entry, onOpen) {
  const item = element('li');
  const button = element('button');
  button.type = 'button';
  button.dataset.id = String(entry?.id ?? '');
  button.setAttribute('aria-current', String(state.opened === entry?.id));
  button.append(element('span', 'object-list-id', String(entry?.id ?? '')), element('span', '', entry?.name || '(unnamed)'));
  button.addEventListener('click', () => {
    state.opened = entry.id;
    for (const other of dom('objectList').querySelectorAll('button')) other.setAttribute('aria-current', String(other === button));
    onOpen(state.source, entry.id);
  });
  item.append(button);
  return item;
}

// Reads the current page; an answer that arrives after a newer request is dropped.
export async function loadList(onOpen) {
  const serial = ++state.serial;
  const { list } = SOURCES[state.source];
  dom('objectListStatus').textContent = 'Loading…';
  let answer;
  try {
    answer = await shell.backend.call(list, state.search, state.page, PAGE_SIZE);
  } catch (error) {
    if (serial !== state.serial) return;
    dom('objectListStatus').textContent = `Couldn't load the objects: ${error.message}`;
    dom('objectList').replaceChildren();
    return;
  }
  if (serial !== state.serial) return;
  const items = Array.isArray(answer?.items) ? answer.items : [];
  state.total = Number(answer?.total) || 0;
  dom('objectList').replaceChildren(...items.map((entry) => entryItem(entry, onOpen)));
  dom('objectListStatus').textContent = items.length === 0 ? 'No objects found.' : '';
  dom('objectPage').textContent = pageText(state.page, PAGE_SIZE, state.total);
  dom('objectPrev').disabled = state.page <= 1;
  dom('objectNext').disabled = !hasNextPage(state.page, PAGE_SIZE, state.total);
  const reference = state.source === 'reference';
  dom('objectReferenceBar').classList.toggle('hide', !reference);
  if (reference) dom('objectFetched').textContent = fetchedText(answer?.fetched_at);
}

async function refreshReference(onOpen) {
  dom('objectRefresh').disabled = true;
  try {
    await shell.backend.call('CacheRefreshReferenceObjects');
  } catch (error) {
    dom('objectListStatus').textContent = `Couldn't refresh the reference cache: ${error.message}`;
    return;
  } finally {
    dom('objectRefresh').disabled = false;
  }
  await loadList(onOpen);
}

export function wireList(onOpen, onSourceChange) {
  const reload = () => { loadList(onOpen).catch(logFailure('object list')); };
  dom('objectSource').addEventListener('change', () => {
    state.source = dom('objectSource').value in SOURCES ? dom('objectSource').value : 'talvo';
    state.page = 1;
    state.opened = null;
    onSourceChange();
    reload();
  });
  dom('objectSearch').addEventListener('input', () => {
    clearTimeout(state.timer);
    state.timer = setTimeout(() => {
      state.search = dom('objectSearch').value.trim();
      state.page = 1;
      reload();
    }, SEARCH_DELAY_MS);
  });
  dom('objectPrev').addEventListener('click', () => { state.page = Math.max(1, state.page - 1); reload(); });
  dom('objectNext').addEventListener('click', () => { state.page += 1; reload(); });
  dom('objectRefresh').addEventListener('click', () => { refreshReference(onOpen).catch(logFailure('reference refresh')); });
}
