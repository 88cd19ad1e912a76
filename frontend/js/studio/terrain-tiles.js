// The terrain under the placement map, without a DOM: which regions a view
// shows, the tile cache with its load queue, and the status line. Loading is
// injected (`load(tile)` returns a promise of an image), so a test drives it.

export const REGION_TILES = 64;
export const MAX_LOADS = 4;
export const MIN_CACHE = 128;
export const MIN_TERRAIN_SCALE = 0.65;
export const MAX_VISIBLE_REGIONS = 36;
const REGIONS_PER_SIDE = 256;

export const tileKey = (plane, region) => `${plane}:${region}`;
export const regionId = (rx, ry) => rx * REGIONS_PER_SIDE + ry;

const regionSpan = (centre, half, scale) => {
  const clamp = (n) => Math.min(REGIONS_PER_SIDE - 1, Math.max(0, n));
  return [clamp(Math.floor((centre - half / scale + 0.5) / REGION_TILES)),
    clamp(Math.floor((centre + half / scale + 0.5) / REGION_TILES))];
};

// The catalogue's regions in sight of `view`, nearest the view's centre first:
// [{ region, rx, ry }].
export function visibleRegions(view, catalogue) {
  const [x0, x1] = regionSpan(view.cx, view.width / 2, view.scale);
  const [y0, y1] = regionSpan(view.cy, view.height / 2, view.scale);
  const found = [];
  for (let rx = x0; rx <= x1; rx += 1) {
    for (let ry = y0; ry <= y1; ry += 1) {
      if (catalogue.has(regionId(rx, ry))) found.push({ region: regionId(rx, ry), rx, ry });
    }
  }
  const distance = ({ rx, ry }) => Math.hypot(REGION_TILES * rx + 31.5 - view.cx, REGION_TILES * ry + 31.5 - view.cy);
  return found.sort((a, b) => distance(a) - distance(b));
}

// Why no terrain is drawn, or null when it can be.
export function terrainBlocker({ hidden, plane, view, regionCount }) {
  if (hidden) return 'Terrain hidden';
  if (!(plane >= 0 && plane <= 3)) return `Terrain unavailable on plane ${plane} · native maps have planes 0–3`;
  if (view.scale < MIN_TERRAIN_SCALE || regionCount > MAX_VISIBLE_REGIONS) {
    return 'Zoom in to see terrain, or select a placement';
  }
  return null;
}

export function terrainStatus({ failed, loaded, visible, plane }) {
  if (failed > 0) return `${failed} terrain tile(s) unavailable · Refresh to retry`;
  if (visible === 0) return 'No native map region here';
  if (loaded < visible) return `Loading terrain ${loaded}/${visible}…`;
  return `Live map · plane ${plane} · north ↑`;
}

export const isPngDataUrl = (value) => typeof value === 'string' && value.startsWith('data:image/png;base64,');

// Tiles by key: loaded ones with the time they were last drawn, queued ones
// waiting for a load slot, loading ones and failed ones. `load(tile)` starts a
// load; `onSettled()` runs after each load ends (to draw again).
export class TileCache {
  #load;
  #onSettled;
  #tick = 0;

  constructor({ load, onSettled = () => {} }) {
    this.#load = load;
    this.#onSettled = onSettled;
    this.loaded = new Map();  // key -> { image, drawnAt }
    this.queued = [];  // tiles, nearest first
    this.loading = new Map();  // key -> tile
    this.failed = new Set();
    this.generation = 0;
  }

  // Forgets everything: a new catalogue. Loads still running are ignored when they end.
  reset() {
    this.generation += 1;
    this.loaded.clear();
    this.queued = [];
    this.loading.clear();
    this.failed.clear();
  }

  // The frame's visible tiles ({ key, ... }, nearest first): returns the images
  // to draw by key, marks them drawn, queues the missing ones, drops queued
  // tiles that went out of sight, starts loads and evicts.
  frame(visible) {
    this.#tick += 1;
    const keys = new Set(visible.map((t) => t.key));
    const images = new Map();
    for (const tile of visible) {
      const entry = this.loaded.get(tile.key);
      if (entry) {
        entry.drawnAt = this.#tick;
        images.set(tile.key, entry.image);
      }
    }
    this.queued = this.queued.filter((t) => keys.has(t.key));
    for (const tile of visible) {
      const known = this.loaded.has(tile.key) || this.loading.has(tile.key) || this.failed.has(tile.key)
        || this.queued.some((t) => t.key === tile.key);
      if (!known) this.queued.push(tile);
    }
    this.#startLoads();
    this.evict(keys);
    return images;
  }

  #startLoads() {
    while (this.loading.size < MAX_LOADS && this.queued.length > 0) {
      const tile = this.queued.shift();
      const generation = this.generation;
      this.loading.set(tile.key, tile);
      Promise.resolve().then(() => this.#load(tile)).then((image) => {
        if (generation !== this.generation) return;
        this.loading.delete(tile.key);
        this.loaded.set(tile.key, { image, drawnAt: this.#tick });
      }, () => {
        if (generation !== this.generation) return;
        this.loading.delete(tile.key);
        this.failed.add(tile.key);
      }).finally(() => {
        if (generation !== this.generation) return;
        this.#startLoads();
        this.#onSettled();
      });
    }
  }

  // Keeps at most max(128, visible) loaded tiles, dropping the least recently
  // drawn that are not visible, queued or loading.
  evict(visibleKeys) {
    const limit = Math.max(MIN_CACHE, visibleKeys.size);
    if (this.loaded.size <= limit) return;
    const held = (key) => visibleKeys.has(key) || this.loading.has(key) || this.queued.some((t) => t.key === key);
    const candidates = [...this.loaded].filter(([key]) => !held(key)).sort((a, b) => a[1].drawnAt - b[1].drawnAt);
    for (const [key] of candidates) {
      if (this.loaded.size <= limit) break;
      this.loaded.delete(key);
    }
  }
}
