// The sprite group view: the browser of groups (50 a page, searched 200 ms
// after the last keystroke, frame 0 thumbnails fetched four at a time as they
// scroll into view), the editor beside it, and the keyboard shortcuts. Every
// text from the services is set as text, never as markup.
import { registerViewLoader } from '../navigation.js';
import { dom, shell } from '../shell-state.js';
import {
  createGroup, discardDraft, exportProject, importFiles, openGroup, previewPublication, publishReviewed, saveProject,
} from './sprite-actions.js';
import { editor, redo, render, selectTool, undo, wireEditor } from './sprite-editor.js';
import { PAGE_SIZE } from './sprite-rules.js';

const SEARCH_DELAY_MS = 200;
const THUMBNAILS_AT_ONCE = 4;

const browser = { page: 1, total: 0, search: '', request: 0, timer: null };
const thumbnails = { queue: [], running: 0, observer: null };

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function nextThumbnail() {
  while (thumbnails.running < THUMBNAILS_AT_ONCE && thumbnails.queue.length > 0) {
    const { key, image } = thumbnails.queue.shift();
    thumbnails.running += 1;
    shell.backend.call('CacheFetchSpriteGroupFramePng', key, 0)
      .then((url) => { if (typeof url === 'string' && url.startsWith('data:image/png;base64,')) image.src = url; })
      .catch(() => { image.classList.add('sprite-thumb-missing'); })
      .finally(() => { thumbnails.running -= 1; nextThumbnail(); });
  }
}

function watchThumbnail(key, image) {
  if (!thumbnails.observer) {
    thumbnails.observer = new IntersectionObserver((entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        thumbnails.observer.unobserve(entry.target);
        thumbnails.queue.push({ key: entry.target.dataset.key, image: entry.target });
      }
      nextThumbnail();
    });
  }
  image.dataset.key = key;
  thumbnails.observer.observe(image);
}

function listItem(item) {
  const key = String(item.key ?? '');
  const row = element('li', 'sprite-item');
  const button = element('button', 'sprite-open');
  button.type = 'button';
  const image = element('img', 'sprite-thumb');
  image.alt = '';
  image.width = 32;
  image.height = 32;
  const text = element('span', 'sprite-item-text');
  text.append(element('span', 'sprite-item-key', key),
    element('span', 'sprite-item-meta', `${item.frames ?? 0} frame(s) · ${item.maxWidth ?? 0}×${item.maxHeight ?? 0}`));
  button.append(image, text);
  if (item.status === 'draft') button.append(element('span', 'sprite-badge', 'draft'));
  button.addEventListener('click', () => { openGroup(key); });
  row.append(button);
  watchThumbnail(key, image);
  return row;
}

async function loadList() {
  const request = ++browser.request;
  dom('spriteListStatus').textContent = 'Loading…';
  let list;
  try {
    list = await shell.backend.call('CacheListSpriteGroups', browser.search, browser.page, PAGE_SIZE);
  } catch (error) {
    if (request === browser.request) dom('spriteListStatus').textContent = `Couldn't load the groups: ${error.message}`;
    return;
  }
  if (request !== browser.request) return;
  const items = Array.isArray(list?.items) ? list.items : [];
  browser.total = Number(list?.total ?? 0);
  thumbnails.queue = [];
  thumbnails.observer?.disconnect();
  dom('spriteList').replaceChildren(...items.map(listItem));
  dom('spriteListStatus').textContent = items.length === 0 ? 'No groups found.' : '';
  const pages = Math.max(1, Math.ceil(browser.total / PAGE_SIZE));
  dom('spritePage').textContent = `Page ${browser.page} of ${pages}`;
  dom('spritePrev').disabled = browser.page <= 1;
  dom('spriteNext').disabled = browser.page >= pages;
}

function onSearch() {
  clearTimeout(browser.timer);
  browser.timer = setTimeout(() => {
    browser.search = dom('spriteSearch').value.trim();
    browser.page = 1;
    loadList();
  }, SEARCH_DELAY_MS);
}

const TOOL_KEYS = { p: 'pencil', e: 'eraser', f: 'fill', i: 'pick' };

function onKey(event) {
  if (!editor.project) return;
  const typing = event.target.closest?.('input, select, textarea');
  const key = event.key.toLowerCase();
  if (event.ctrlKey && key === 's') {
    event.preventDefault();
    saveProject();
  } else if (event.ctrlKey && (key === 'y' || (key === 'z' && event.shiftKey))) {
    event.preventDefault();
    redo();
  } else if (event.ctrlKey && key === 'z' && !typing) {
    event.preventDefault();
    undo();
  } else if (!event.ctrlKey && !event.altKey && !typing && TOOL_KEYS[key]) {
    selectTool(TOOL_KEYS[key]);
  }
}

function onProjectChange() {
  if (editor.plan === null) {
    dom('spritePublish').disabled = true;
    dom('spritePlan').classList.add('hide');
  }
}

export function startView(section) {
  editor.onChange = onProjectChange;
  wireEditor(() => section.classList.contains('active') && !document.hidden);
  dom('spriteSearch').addEventListener('input', onSearch);
  dom('spritePrev').addEventListener('click', () => { browser.page = Math.max(1, browser.page - 1); loadList(); });
  dom('spriteNext').addEventListener('click', () => { browser.page += 1; loadList(); });
  dom('spriteNewForm').addEventListener('submit', (event) => { event.preventDefault(); createGroup(); });
  dom('spriteCopy').addEventListener('click', () => { createGroup({ copy: true }); });
  dom('spriteSave').addEventListener('click', () => { saveProject(); });
  dom('spriteDiscard').addEventListener('click', () => { discardDraft(); });
  dom('spriteImportFile').addEventListener('change', (event) => {
    const files = [...event.target.files];
    event.target.value = '';
    importFiles(files);
  });
  dom('spriteSheet').addEventListener('change', (event) => dom('spriteSheetFields').classList.toggle('hide', !event.target.checked));
  dom('spriteExport').addEventListener('click', () => { exportProject(); });
  dom('spritePreview').addEventListener('click', () => { previewPublication(); });
  dom('spritePublish').addEventListener('click', () => { publishReviewed(); });
  section.addEventListener('keydown', onKey);
  render();
  registerViewLoader('sprite-group', loadList);
}
