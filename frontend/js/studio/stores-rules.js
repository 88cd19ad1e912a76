// Pure rules of the stores editor: how each typed input is cleaned, the
// slot rules a shop's stock must meet before it is saved, the payload of a
// save and the messages. No DOM, so node --test covers it with tables.

export const INT_MAX = 2147483647;
export const PAGE_SIZE = 50;
export const DEFAULT_RESTOCK = 10;
export const DEFAULT_CURRENCY = 'COINS';
export const NAME_MAX = 80;

export const MESSAGES = Object.freeze({
  applied: 'Applied to the live gameserver.',
  conflict: 'Live shop configuration changed first. Reload, review, and save again.',
  sellBackAbove: 'player sell-back price cannot exceed player purchase price',
});

const clamp = (value, min, max) => Math.min(max, Math.max(min, value));

// Digits only, at most `max` of them.
export const digitsOnly = (text, max) => String(text ?? '').replace(/\D/g, '').slice(0, max);

// The sell-back text as typed: a leading minus turns it into "-1", else
// digits only; at most 11 characters.
export function sellBackText(text) {
  const value = String(text ?? '').trim();
  if (value.startsWith('-')) return '-1';
  return digitsOnly(value, 11);
}

// Whole numbers clamped to 0..2147483647; empty is 0.
export const wholeNumber = (text) => clamp(Number.parseInt(digitsOnly(text, 10) || '0', 10), 0, INT_MAX);

// -1 for a leading minus, else as wholeNumber.
export const sellBackValue = (text) => (sellBackText(text) === '-1' ? -1 : clamp(Number.parseInt(sellBackText(text) || '0', 10), -1, INT_MAX));

// The restock interval: digits only, up to 4, clamped to 1..3600 seconds.
export const restockValue = (text) => clamp(Number.parseInt(digitsOnly(text, 4) || '0', 10), 1, 3600);

// A shop without a restock interval shows the default.
export const shownRestock = (seconds) => (Number(seconds) > 0 ? Number(seconds) : DEFAULT_RESTOCK);

export const npcIdValue = (text) => Number.parseInt(digitsOnly(text, 5) || '0', 10);
export const itemIdValue = (text) => Number.parseInt(digitsOnly(text, 5) || '0', 10);
export const shopName = (text) => String(text ?? '').trim().slice(0, NAME_MAX);

// The currencies to offer: the services' list, or the shop's own when the
// list could not be read; the shop's own is always among them.
export function currencyChoices(enums, own) {
  const list = Array.isArray(enums?.currencies) ? enums.currencies.map(String) : [];
  const current = String(own || DEFAULT_CURRENCY);
  return list.includes(current) ? list : [...list, current];
}

// The lowest purchase price a slot accepts: for the item the slot was loaded
// with its minimum allowed price, else its configured floor, else 0; for a new
// slot or a changed item 0.
export function minimumSellPrice(slot) {
  const loaded = slot?.loaded;
  if (!loaded || Number(loaded.itemId) !== Number(slot.itemId)) return 0;
  const minimum = Number(loaded.minimumAllowedSellPrice);
  if (Number.isFinite(minimum) && minimum > 0) return minimum;
  const floor = Number(loaded.configuredSellFloor);
  return Number.isFinite(floor) && floor > 0 ? floor : 0;
}

// Why the slot may not be accepted, or null.
export function slotProblem(slot) {
  const minimum = minimumSellPrice(slot);
  if (slot.sellPrice < minimum) return `player purchase price must be at least ${minimum}`;
  if (slot.buyPrice >= 0 && slot.buyPrice > slot.sellPrice) return MESSAGES.sellBackAbove;
  return null;
}

// The editor's slot from a loaded one; `loaded` remembers what the services said.
export const editorSlot = (item) => ({
  itemId: Number(item?.itemId ?? 0), itemName: String(item?.itemName ?? ''), amount: Number(item?.amount ?? 0),
  buyPrice: Number(item?.buyPrice ?? -1), sellPrice: Number(item?.sellPrice ?? 0), loaded: item ?? null,
});

// The save payload: the header, the loaded revision and the slots numbered in
// their shown order.
export function savePayload(header, slots, revision) {
  return {
    expectedRevision: String(revision ?? ''),
    name: shopName(header.name),
    npcId: Number(header.npcId),
    currency: String(header.currency),
    canBuyFromPlayer: header.canBuyFromPlayer === true,
    canSellToPlayer: header.canSellToPlayer === true,
    restockIntervalSeconds: clamp(Number(header.restockIntervalSeconds) || 0, 1, 3600),
    items: slots.map((slot, position) => ({
      position, itemId: slot.itemId, amount: slot.amount, buyPrice: slot.buyPrice, sellPrice: slot.sellPrice,
    })),
  };
}

// What a failed save shows.
export function saveFailure(message) {
  const text = String(message ?? '');
  if (text.includes('shop_revision_changed') || text.includes('shop_configuration_changed')) return MESSAGES.conflict;
  return `Save failed: ${text}`;
}

export const yesNo = (value) => (value ? 'yes' : 'no');
