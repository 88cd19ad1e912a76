// The game's live shops as the stores editor changes them: no drafts, a save applies
// at once when it names the revision it loaded, and a test can change a shop behind
// the editor's back so that the next save meets "shop_revision_changed".

import { digestOf } from './draft-publish.mjs';

export const STORE_CURRENCIES = ['COINS', 'TOKKUL', 'CASTLE_WARS_TICKETS'];
const SCOPE = 'live-gameserver';
const INT_MAX = 2147483647;

// Item definitions the slot editor looks names and prices up in.
export const STORE_ITEMS = new Map([
  [995, { name: 'Coins', price: 1 }],
  [1205, { name: 'Bronze dagger', price: 10 }],
  [1265, { name: 'Bronze pickaxe', price: 1 }],
  [1351, { name: 'Bronze axe', price: 16 }],
  [4151, { name: 'Abyssal whip', price: 120001 }],
]);

function slot(position, itemId, amount, sellPrice, buyPrice, floor) {
  return { position, itemId, amount, currentAmount: amount, sellPrice, buyPrice, configuredSellFloor: floor };
}

function fixtureStores() {
  return new Map([
    [1, { id: 1, name: "Bob's Brilliant Axes", npcId: 519, currency: 'COINS', canBuyFromPlayer: true,
      canSellToPlayer: true, restockIntervalSeconds: 60,
      items: [slot(0, 1265, 10, 1, 0, 1), slot(1, 1351, 10, 16, 6, 12)] }],
    [2, { id: 2, name: 'General Store', npcId: 520, currency: 'COINS', canBuyFromPlayer: true,
      canSellToPlayer: true, restockIntervalSeconds: 0, items: [slot(0, 1205, 5, 10, 4, 8)] }],
    [3, { id: 3, name: 'TzHaar-Hur-Tel', npcId: 2620, currency: 'TOKKUL', canBuyFromPlayer: false,
      canSellToPlayer: true, restockIntervalSeconds: 300, items: [] }],
  ]);
}

const isInt = (v, min, max) => Number.isInteger(v) && v >= min && v <= max;

export class StoresState {
  constructor() {
    this.stores = fixtureStores();
    this.edits = new Map();  // id -> count of changes, part of its revision
    this.changes = 0;
  }

  revision(id) {
    const store = this.stores.get(id);
    return `shop-${id}-${digestOf({ store, edits: this.edits.get(id) ?? 0 }).slice(0, 12)}`;
  }

  entry(store) {
    const { items, ...header } = store;
    return { ...header, itemCount: items.length, revision: this.revision(store.id) };
  }

  detail(id) {
    const store = this.stores.get(id);
    if (!store) return null;
    return {
      ...this.entry(store), itemCount: undefined, scope: SCOPE,
      items: store.items.map((s) => ({
        ...s, itemName: STORE_ITEMS.get(s.itemId)?.name ?? '',
        minimumAllowedSellPrice: s.configuredSellFloor, maximumAllowedBuyPrice: s.sellPrice,
      })),
    };
  }

  // Throws the services' refusal text; applies nothing unless every check passes.
  save(id, payload) {
    const store = this.stores.get(id);
    if (!store) throw Object.assign(new Error(`store ${id} not found`), { status: 404 });
    if (payload.expectedRevision !== this.revision(id)) {
      throw Object.assign(new Error('shop_revision_changed: the live shop changed since it was loaded'), { status: 409 });
    }
    if (typeof payload.name !== 'string' || !payload.name.trim()) throw new Error('name is required');
    if (!STORE_CURRENCIES.includes(payload.currency)) throw new Error(`unknown currency ${payload.currency}`);
    if (!isInt(payload.restockIntervalSeconds, 1, 3600)) throw new Error('restock interval must be 1 to 3600');
    const rows = Array.isArray(payload.items) ? payload.items : [];
    const slots = rows.map((row, position) => {
      if (row.position !== position) throw new Error('slots must be numbered from 0 in order');
      if (!isInt(row.itemId, 0, 99999) || !isInt(row.amount, 0, INT_MAX) || !isInt(row.sellPrice, 0, INT_MAX)
        || !isInt(row.buyPrice, -1, INT_MAX)) throw new Error(`slot ${position} is invalid`);
      if (row.buyPrice > row.sellPrice) throw new Error(`slot ${position}: sell-back price above purchase price`);
      const before = store.items.find((s) => s.itemId === row.itemId);
      const floor = before?.configuredSellFloor ?? 0;
      if (row.sellPrice < floor) throw new Error(`slot ${position}: purchase price below ${floor}`);
      return slot(position, row.itemId, row.amount, row.sellPrice, row.buyPrice, floor);
    });
    const previousRevision = this.revision(id);
    Object.assign(store, {
      name: payload.name.trim(), npcId: payload.npcId, currency: payload.currency,
      canBuyFromPlayer: Boolean(payload.canBuyFromPlayer), canSellToPlayer: Boolean(payload.canSellToPlayer),
      restockIntervalSeconds: payload.restockIntervalSeconds, items: slots,
    });
    this.edits.set(id, (this.edits.get(id) ?? 0) + 1);
    this.changes += 1;
    return {
      id, status: 'applied', changeId: 9000 + this.changes, previousRevision, newRevision: this.revision(id),
      liveMessage: `Applied to the live gameserver: ${store.name} now has ${slots.length} slot${slots.length === 1 ? '' : 's'}.`,
      fresh: this.detail(id),
    };
  }

  // Someone else changes the shop: its revision moves on.
  touch(id) {
    this.edits.set(id, (this.edits.get(id) ?? 0) + 1);
  }
}
