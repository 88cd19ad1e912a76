// The texture slot list: search (250 ms after the last keystroke), filter,
// pages of 60, and thumbnails of the draft images fetched four at a time,
// the latest 120 kept.
import { dom, logFailure, shell } from '../shell-state.js';
import { PAGE_SIZE, defaultSlot, lastPage } from './texture-rules.js';

const SEARCH_DELAY_MS = 250;
const THUMBNAILS_KEPT = 120;
const THUMBNAIL_FETCHES = 4;

export class TextureList {
  constructor(onOpen) {
    this.onOpen = onOpen;
    this.page = 1;
    this.total = 0;
    this.selected = null;
    this.thumbnails = new Map();  // slot -> data URL, oldest first
    this.timer = null;
    dom('textureSearch').addEventListener('input', () => {
      clearTimeout(this.timer);
      this.timer = setTimeout(() => { this.page = 1; this.reload().catch(logFailure('CacheBrowseTextures')); }, SEARCH_DELAY_MS);
    });
    dom('textureFilter').addEventListener('change', () => { this.page = 1; this.reload().catch(logFailure('CacheBrowseTextures')); });
    dom('texturePrev').addEventListener('click', () => this.turn(-1));
    dom('textureNext').addEventListener('click', () => this.turn(1));
  }

  forget() {
    this.thumbnails.clear();
    this.selected = null;
    this.page = 1;
  }

  turn(by) {
    this.page = Math.max(1, Math.min(lastPage(this.total), this.page + by));
    this.reload().catch(logFailure('CacheBrowseTextures'));
  }

  // Reads the current page; a page past the last jumps to the last. Resolves
  // to the slot to open first.
  async reload() {
    const ask = () => shell.backend.call('CacheBrowseTextures', dom('textureSearch').value, dom('textureFilter').value,
      this.page, PAGE_SIZE);
    let result;
    try {
      result = await ask();
      if (result.items?.length === 0 && result.total > 0 && this.page > lastPage(result.total)) {
        this.page = lastPage(result.total);
        result = await ask();
      }
    } catch (error) {
      dom('textureListStatus').textContent = error.message;
      return null;
    }
    dom('textureListStatus').textContent = result.total === 0 ? 'No slots match.' : '';
    this.total = result.total;
    const items = result.items ?? [];
    dom('textureList').replaceChildren(...items.map((entry) => this.row(entry)));
    dom('texturePage').textContent = `Page ${this.page} of ${lastPage(this.total)}`;
    dom('texturePrev').disabled = this.page <= 1;
    dom('textureNext').disabled = this.page >= lastPage(this.total);
    this.fetchThumbnails(items.filter((e) => e.has_image)).catch(logFailure('CacheFetchTexturePng'));
    return defaultSlot(items);
  }

  row(entry) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'texture-slot';
    button.dataset.slot = String(entry.id);
    button.setAttribute('aria-pressed', String(entry.id === this.selected));
    const thumb = document.createElement('img');
    thumb.alt = '';
    thumb.width = 32;
    thumb.height = 32;
    if (this.thumbnails.has(entry.id)) thumb.src = this.thumbnails.get(entry.id);
    const name = document.createElement('span');
    name.textContent = `#${entry.id} ${entry.name || '(unnamed)'}`;
    const status = document.createElement('span');
    status.className = 'texture-slot-status';
    status.textContent = entry.has_image ? entry.draft_status : 'no image';
    button.append(thumb, name, status);
    button.addEventListener('click', () => this.onOpen(entry.id));
    item.append(button);
    return item;
  }

  select(slot) {
    this.selected = slot;
    for (const button of dom('textureList').querySelectorAll('.texture-slot')) {
      button.setAttribute('aria-pressed', String(Number(button.dataset.slot) === slot));
    }
  }

  async fetchThumbnails(entries) {
    const queue = entries.map((e) => e.id);
    const worker = async () => {
      while (queue.length > 0) {
        const slot = queue.shift();
        const url = await shell.backend.call('CacheFetchTexturePng', slot, false).catch(() => null);
        if (!url) continue;
        this.thumbnails.delete(slot);
        this.thumbnails.set(slot, url);
        while (this.thumbnails.size > THUMBNAILS_KEPT) this.thumbnails.delete(this.thumbnails.keys().next().value);
        const img = dom('textureList').querySelector(`.texture-slot[data-slot="${slot}"] img`);
        if (img) img.src = url;
      }
    };
    await Promise.all(Array.from({ length: THUMBNAIL_FETCHES }, worker));
  }
}
