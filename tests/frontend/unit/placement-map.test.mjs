// The placement map's pure parts: the world<->screen transform, zoom about the
// pointer, fitting, and the terrain tile cache with its load limit and eviction.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  MAX_SCALE, MIN_SCALE, START_VIEW, centreOn, fitPoints, hits, panBy, screenToWorld, worldToScreen, zoomAt,
} from '../../../frontend/js/studio/map-transform.js';
import {
  MAX_LOADS, MIN_CACHE, TileCache, terrainBlocker, terrainStatus, tileKey, visibleRegions,
} from '../../../frontend/js/studio/terrain-tiles.js';

const VIEW = { ...START_VIEW, width: 800, height: 600 };
const close = (a, b) => assert.ok(Math.abs(a - b) < 1e-9, `${a} ≈ ${b}`);

// A load that settles when the test says so.
function deferredLoads() {
  const pending = new Map();
  const load = (tile) => new Promise((resolve, reject) => pending.set(tile.key, { resolve, reject }));
  return { pending, load };
}
const tiles = (from, count) => Array.from({ length: count }, (_, i) => ({ key: tileKey(0, from + i), region: from + i }));
const settle = () => new Promise((resolve) => setImmediate(resolve));

describe('map transform', () => {
  it('draws a world tile at the centre plus its offset times the scale, north up', () => {
    const cases = [
      [[3200, 3200], { sx: 400, sy: 300 }],
      [[3210, 3200], { sx: 425, sy: 300 }],
      [[3200, 3210], { sx: 400, sy: 275 }],
      [[3190, 3196], { sx: 375, sy: 310 }],
    ];
    for (const [[x, y], want] of cases) {
      assert.deepEqual(worldToScreen(VIEW, x, y), want, `${x},${y}`);
      assert.deepEqual(screenToWorld(VIEW, want.sx, want.sy), { x, y });
    }
  });

  it('keeps the point under the pointer fixed while zooming, within the scale limits', () => {
    for (const [sx, sy, factor] of [[10, 20, 1.25], [790, 590, 0.8], [400, 300, 1.25], [123, 456, 1e6], [700, 5, 1e-9]]) {
      const before = screenToWorld(VIEW, sx, sy);
      const zoomed = zoomAt(VIEW, sx, sy, factor);
      const after = screenToWorld(zoomed, sx, sy);
      close(after.x, before.x);
      close(after.y, before.y);
      assert.ok(zoomed.scale >= MIN_SCALE && zoomed.scale <= MAX_SCALE);
    }
    assert.equal(zoomAt(VIEW, 0, 0, 1e6).scale, 16);
    assert.equal(zoomAt(VIEW, 0, 0, 1e-9).scale, 0.0025);
  });

  it('pans by screen pixels, centres on a placement and fits every point', () => {
    assert.deepEqual(panBy(VIEW, 32, 0), { ...VIEW, cx: 3200 + 32 / 2.5 });
    assert.deepEqual(panBy(VIEW, 0, 32), { ...VIEW, cy: 3200 - 32 / 2.5 });
    assert.deepEqual([centreOn({ ...VIEW, scale: 1 }, 10, 20).scale, centreOn({ ...VIEW, scale: 2 }, 1, 2).scale], [3, 2]);
    const fitted = fitPoints(VIEW, [{ x: 3000, y: 3100 }, { x: 3400, y: 3150 }]);
    assert.deepEqual([fitted.cx, fitted.cy, fitted.scale], [3200, 3125, (800 - 36) / 400]);
    // A single point: the extent is at least 20 tiles, the scale at most 8.
    assert.equal(fitPoints(VIEW, [{ x: 1, y: 1 }]).scale, 8);
    assert.equal(fitPoints(VIEW, [{ x: 0, y: 0 }, { x: 16383, y: 16383 }]).scale, 0.035);
    assert.deepEqual([hits(VIEW, { x: 3204, y: 3200 }, 400, 300), hits(VIEW, { x: 3205, y: 3200 }, 400, 300)], [true, false]);
  });
});

describe('terrain tiles', () => {
  it('finds the catalogue regions in sight, nearest first', () => {
    const catalogue = new Set([50 * 256 + 50, 49 * 256 + 50, 50 * 256 + 49, 10 * 256 + 10]);
    const view = { cx: 3200, cy: 3200, scale: 2.5, width: 800, height: 600 };
    assert.deepEqual(visibleRegions(view, catalogue).map((r) => r.region), [50 * 256 + 50, 49 * 256 + 50, 50 * 256 + 49]);
    assert.deepEqual(visibleRegions({ ...view, cx: 0, cy: 0, scale: 16 }, catalogue), []);
  });

  it('says why nothing is drawn and how far loading is', () => {
    assert.deepEqual([
      terrainBlocker({ hidden: true, plane: 0, view: VIEW, regionCount: 1 }),
      terrainBlocker({ hidden: false, plane: 4, view: VIEW, regionCount: 1 }),
      terrainBlocker({ hidden: false, plane: 0, view: { ...VIEW, scale: 0.6 }, regionCount: 1 }),
      terrainBlocker({ hidden: false, plane: 0, view: VIEW, regionCount: 37 }),
      terrainBlocker({ hidden: false, plane: 0, view: VIEW, regionCount: 36 }),
    ], ['Terrain hidden', 'Terrain unavailable on plane 4 · native maps have planes 0–3',
      'Zoom in to see terrain, or select a placement', 'Zoom in to see terrain, or select a placement', null]);
    assert.deepEqual([
      terrainStatus({ failed: 2, loaded: 1, visible: 3, plane: 0 }), terrainStatus({ failed: 0, loaded: 1, visible: 3, plane: 0 }),
      terrainStatus({ failed: 0, loaded: 3, visible: 3, plane: 1 }), terrainStatus({ failed: 0, loaded: 0, visible: 0, plane: 0 }),
    ], ['2 terrain tile(s) unavailable · Refresh to retry', 'Loading terrain 1/3…', 'Live map · plane 1 · north ↑',
      'No native map region here']);
  });

  it('loads at most four tiles at once, nearest first, and starts the next as one ends', async () => {
    const { pending, load } = deferredLoads();
    let most = 0;
    const cache = new TileCache({ load: (tile) => { most = Math.max(most, cache.loading.size); return load(tile); } });
    cache.frame(tiles(0, 10));
    await settle();
    assert.deepEqual([...pending.keys()], ['0:0', '0:1', '0:2', '0:3']);
    assert.equal(cache.queued.length, 6);
    pending.get('0:1').resolve('image-1');
    pending.get('0:2').reject(new Error('Invalid terrain image'));
    await settle();
    await settle();
    assert.deepEqual([...pending.keys()].slice(4), ['0:4', '0:5']);
    assert.equal(cache.loading.size, MAX_LOADS);
    assert.ok(most <= MAX_LOADS);
    assert.deepEqual([cache.frame(tiles(0, 10)).get('0:1'), cache.failed.has('0:2')], ['image-1', true]);
    // Out of sight: queued tiles are dropped, loading ones finish.
    cache.frame(tiles(0, 1));
    assert.deepEqual([cache.queued.length, cache.loading.size], [0, 4]);
  });

  it('evicts the least recently drawn tiles, never a visible, queued or loading one', async () => {
    const { pending, load } = deferredLoads();
    const cache = new TileCache({ load });
    for (let i = 0; i < MIN_CACHE + 10; i += 1) cache.loaded.set(tileKey(0, i), { image: i, drawnAt: 0 });
    // Tiles 0-4 are in sight now (drawn last), 200-209 are new and queued or loading.
    cache.frame([...tiles(0, 5), ...tiles(200, 10)]);
    await settle();
    const kept = new Set(cache.loaded.keys());
    assert.equal(kept.size, MIN_CACHE);
    for (let i = 0; i < 5; i += 1) assert.ok(kept.has(tileKey(0, i)), 'visible tiles stay');
    for (let i = 5; i < 15; i += 1) assert.ok(!kept.has(tileKey(0, i)), `tile ${i} was drawn longest ago`);
    assert.deepEqual([cache.loading.size, cache.queued.length], [4, 6]);

    // A queued or loading tile that is loaded too (a refresh race) is not evicted while held.
    cache.loaded.set('0:200', { image: 'x', drawnAt: -1 });
    cache.loaded.set('0:209', { image: 'y', drawnAt: -1 });
    cache.evict(new Set());
    assert.ok(cache.loaded.has('0:200') && cache.loaded.has('0:209'));
    assert.equal(pending.size, 4);

    // More visible tiles than the minimum: the limit grows with them.
    const many = tiles(1000, MIN_CACHE + 20);
    for (const t of many) cache.loaded.set(t.key, { image: 0, drawnAt: 0 });
    cache.frame(many);
    assert.ok(many.every((t) => cache.loaded.has(t.key)));
  });

  it('ignores loads of an older generation after a refresh', async () => {
    const { pending, load } = deferredLoads();
    const cache = new TileCache({ load });
    cache.frame(tiles(0, 1));
    await settle();
    cache.reset();
    pending.get('0:0').resolve('old');
    await settle();
    assert.deepEqual([cache.loaded.size, cache.loading.size], [0, 0]);
  });
});
