// The terrain under the placement map (createPlacementUnderlay): reads the
// terrain catalogue, draws the visible regions' tiles from the cache, loads
// missing ones (at most four at a time) and reports its status. A refresh
// starts a new generation; answers of an older one are ignored.
import {
  REGION_TILES, TileCache, isPngDataUrl, terrainBlocker, terrainStatus, tileKey, visibleRegions,
} from './terrain-tiles.js';
import { worldToScreen } from './map-transform.js';

const isRevision = (value) => typeof value === 'string' && /^[0-9a-f]{64}$/.test(value);

function decodeImage(url) {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('Invalid terrain image'));
    image.src = url;
  });
}

// call(method, ...args): the backend; onStatus(text); requestDraw(): draw again.
export function createPlacementUnderlay({ call, onStatus, requestDraw }) {
  let catalogue = null;  // { revision, regions: Set }
  let failure = '';
  const cache = new TileCache({
    load: async (tile) => {
      const url = await call('NpcPlacementUnderlayTile', tile.region, tile.plane, catalogue.revision);
      if (!isPngDataUrl(url)) throw new Error('Invalid terrain image');
      return decodeImage(url);
    },
    onSettled: requestDraw,
  });

  async function refresh() {
    cache.reset();
    const generation = cache.generation;
    catalogue = null;
    failure = '';
    try {
      const answer = await call('NpcPlacementUnderlay');
      if (!isRevision(answer?.revision) || !Array.isArray(answer?.regions)) throw new Error('Invalid map catalog');
      if (generation !== cache.generation) return;
      catalogue = { revision: answer.revision, regions: new Set(answer.regions) };
    } catch (error) {
      if (generation === cache.generation) failure = `Terrain unavailable · ${error.message}`;
    }
    requestDraw();
  }

  // Draws what is loaded for `plane` in `view` and queues the rest.
  function draw(context, view, plane, hidden) {
    if (failure) return onStatus(failure);
    if (!catalogue) return onStatus('Loading terrain…');
    const regions = visibleRegions(view, catalogue.regions);
    const blocker = terrainBlocker({ hidden, plane, view, regionCount: regions.length });
    if (blocker) return onStatus(blocker);
    const tiles = regions.map((r) => ({ ...r, plane, key: tileKey(plane, r.region) }));
    const images = cache.frame(tiles);
    context.imageSmoothingEnabled = false;
    const side = REGION_TILES * view.scale;
    for (const tile of tiles) {
      const image = images.get(tile.key);
      if (!image) continue;
      const corner = worldToScreen(view, REGION_TILES * tile.rx - 0.5, REGION_TILES * tile.ry + 63.5);
      context.drawImage(image, corner.sx, corner.sy, side, side);
    }
    const failed = tiles.filter((t) => cache.failed.has(t.key)).length;
    return onStatus(terrainStatus({ failed, loaded: images.size, visible: tiles.length, plane }));
  }

  return { refresh, draw, cache };
}
