// A paged, searchable id list of the studio (200 a page, searched 250 ms
// after the last keystroke), shared by the model and sequence views.
import { dom } from '../shell-state.js';
import { pageLabel } from './model/model-rules.js';

export const PER_PAGE = 200;
const SEARCH_DELAY_MS = 250;

// ids: { search, list, status, prev, next, page }; fetchPage(search, page,
// per) resolves to { total, items }; label(entry) is a row's text.
export function createStudioList({ ids, fetchPage, label, onSelect }) {
  const state = { page: 1, total: 0, search: '', timer: 0, generation: 0, selected: null };

  function row(entry) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'studio-list-item';
    button.textContent = label(entry);
    button.dataset.id = String(entry.id);
    if (String(entry.id) === String(state.selected)) button.setAttribute('aria-current', 'true');
    button.addEventListener('click', () => {
      state.selected = entry.id;
      for (const other of dom(ids.list).querySelectorAll('[aria-current]')) other.removeAttribute('aria-current');
      button.setAttribute('aria-current', 'true');
      onSelect(entry);
    });
    item.append(button);
    return item;
  }

  async function load() {
    const mine = ++state.generation;
    dom(ids.status).textContent = 'Loading…';
    let page;
    try {
      page = await fetchPage(state.search, state.page, PER_PAGE);
    } catch (error) {
      if (mine === state.generation) dom(ids.status).textContent = `Couldn't load the list: ${error.message}`;
      return;
    }
    if (mine !== state.generation) return;
    const items = Array.isArray(page?.items) ? page.items : [];
    state.total = Number(page?.total) || 0;
    dom(ids.list).replaceChildren(...items.map(row));
    dom(ids.status).textContent = items.length ? '' : 'Nothing found.';
    dom(ids.page).textContent = pageLabel(state.page, state.total, PER_PAGE);
    dom(ids.prev).disabled = state.page <= 1;
    dom(ids.next).disabled = state.page * PER_PAGE >= state.total;
  }

  dom(ids.search).addEventListener('input', () => {
    clearTimeout(state.timer);
    state.timer = setTimeout(() => {
      state.search = dom(ids.search).value.trim();
      state.page = 1;
      load();
    }, SEARCH_DELAY_MS);
  });
  dom(ids.prev).addEventListener('click', () => { state.page = Math.max(1, state.page - 1); load(); });
  dom(ids.next).addEventListener('click', () => { state.page += 1; load(); });
  return { load };
}
