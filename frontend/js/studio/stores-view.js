// The stores editor: the live shops with their header and stock slots. A
// save applies to the live game server at once, guarded by the revision the
// editor loaded; the slot rules are checked before anything is sent.
import { registerViewLoader } from '../navigation.js';
import { dom, logFailure, shell } from '../shell-state.js';
import {
  MESSAGES, PAGE_SIZE, currencyChoices, digitsOnly, editorSlot, itemIdValue, npcIdValue, restockValue, saveFailure,
  savePayload, sellBackText, sellBackValue, shopName, shownRestock, slotProblem, wholeNumber, yesNo,
} from './stores-rules.js';
import { button, element } from './studio-dom.js';

const call = (method, ...args) => shell.backend.call(method, ...args);
const state = { page: 1, search: '', shop: null, slots: [], enums: undefined, searchTimer: null };
const status = (text) => { dom('storesStatus').textContent = text; };

function listEntry(shop) {
  const item = element('li', 'balance-entry');
  const open = button('', 'balance-entry-button');
  open.dataset.id = String(shop.id);
  open.append(element('span', 'balance-entry-id', `#${shop.id}`), element('span', 'balance-entry-name', shop.name ?? ''),
    element('span', 'balance-message', `${shop.currency} · NPC ${shop.npcId} · ${shop.itemCount} items · sells ${
      yesNo(shop.canSellToPlayer)} · buys ${yesNo(shop.canBuyFromPlayer)}`));
  open.addEventListener('click', () => { openShop(Number(shop.id)).catch(logFailure('StoresGet')); });
  item.append(open);
  return item;
}

async function loadList() {
  dom('storesListStatus').textContent = 'Loading…';
  let list;
  try {
    list = await call('StoresList', state.search, state.page, PAGE_SIZE);
  } catch (error) {
    dom('storesListStatus').textContent = `Couldn't load the shops: ${error.message}`;
    return;
  }
  const shops = list?.stores ?? [];
  dom('storesList').replaceChildren(...shops.map(listEntry));
  dom('storesListStatus').textContent = shops.length ? '' : 'No shops match.';
  const pages = Math.max(1, Math.ceil(Number(list?.total ?? 0) / PAGE_SIZE));
  dom('storesPageText').textContent = `Page ${state.page} of ${pages}`;
  dom('storesPrev').disabled = state.page <= 1;
  dom('storesNext').disabled = state.page >= pages;
}

// A text input that keeps only what `clean` leaves of what is typed.
function cleanInput(label, value, clean, onValue) {
  const box = element('input', 'input');
  box.type = 'text';
  box.inputMode = 'numeric';
  box.value = String(value);
  box.setAttribute('aria-label', label);
  box.addEventListener('input', () => {
    const cleaned = clean(box.value);
    if (cleaned !== box.value) box.value = cleaned;
    onValue(box.value);
  });
  return box;
}

async function lookUpItem(slot, nameCell) {
  const wanted = slot.itemId;
  let name = '';
  try {
    name = (await call('StoresItemDefinition', wanted))?.name ?? '';
  } catch {
    name = 'unknown item';
  }
  if (slot.itemId !== wanted) return;  // typed on meanwhile
  slot.itemName = name;
  nameCell.textContent = name;
}

function slotRow(slot, index) {
  const row = element('tr', 'stores-slot');
  const nameCell = element('td', 'stores-item-name', slot.itemName);
  const cell = (node) => { const td = element('td'); td.append(node); return td; };
  const n = index + 1;
  const remove = button('Remove');
  remove.setAttribute('aria-label', `Remove slot ${n}`);
  remove.addEventListener('click', () => { state.slots.splice(index, 1); drawSlots(); });
  row.append(
    cell(cleanInput(`Item id of slot ${n}`, slot.itemId, (t) => digitsOnly(t, 5), (text) => {
      slot.itemId = itemIdValue(text);
      lookUpItem(slot, nameCell).catch(logFailure('StoresItemDefinition'));
    })),
    nameCell,
    cell(cleanInput(`Stock target of slot ${n}`, slot.amount, (t) => digitsOnly(t, 10), (text) => { slot.amount = wholeNumber(text); })),
    cell(cleanInput(`Player purchase price of slot ${n}`, slot.sellPrice, (t) => digitsOnly(t, 10),
      (text) => { slot.sellPrice = wholeNumber(text); })),
    cell(cleanInput(`Player sell-back price of slot ${n}`, slot.buyPrice, sellBackText, (text) => { slot.buyPrice = sellBackValue(text); })),
    element('td', 'balance-message', slot.loaded ? String(slot.loaded.currentAmount ?? '') : '—'),
    cell(remove),
  );
  return row;
}

function drawSlots() {
  dom('storesSlots').replaceChildren(...state.slots.map(slotRow));
}

function drawShop() {
  const { shop } = state;
  dom('storesEmpty').classList.add('hide');
  dom('storesEditor').classList.remove('hide');
  dom('storesTitle').textContent = `#${shop.id} ${shop.name ?? ''}`;
  dom('storesRevision').textContent = `revision ${String(shop.revision ?? '').slice(0, 12)}`;
  dom('storesName').value = String(shop.name ?? '');
  dom('storesNpc').value = String(shop.npcId ?? 0);
  dom('storesRestock').value = String(shownRestock(shop.restockIntervalSeconds));
  dom('storesSells').checked = shop.canSellToPlayer === true;
  dom('storesBuys').checked = shop.canBuyFromPlayer === true;
  dom('storesCurrency').replaceChildren(...currencyChoices(state.enums, shop.currency).map((currency) => {
    const option = element('option', '', currency);
    option.value = currency;
    return option;
  }));
  dom('storesCurrency').value = String(shop.currency || 'COINS');
  state.slots = (shop.items ?? []).map(editorSlot);
  drawSlots();
}

async function openShop(id) {
  status('');
  let shop;
  try {
    shop = await call('StoresGet', id);
  } catch (error) {
    status(`Couldn't load the shop: ${error.message}`);
    return;
  }
  if (state.enums === undefined) state.enums = await call('StoresEnums').catch(() => null);
  state.shop = shop;
  drawShop();
}

function header() {
  return {
    name: shopName(dom('storesName').value),
    npcId: npcIdValue(dom('storesNpc').value),
    currency: dom('storesCurrency').value,
    canBuyFromPlayer: dom('storesBuys').checked,
    canSellToPlayer: dom('storesSells').checked,
    restockIntervalSeconds: restockValue(dom('storesRestock').value),
  };
}

async function save() {
  for (const [index, slot] of state.slots.entries()) {
    const problem = slotProblem(slot);
    if (problem) {
      status(`Slot ${index + 1}: ${problem}`);
      return;
    }
  }
  const { shop } = state;
  dom('storesSave').disabled = true;
  let result;
  try {
    result = await call('StoresSave', Number(shop.id), savePayload(header(), state.slots, shop.revision));
  } catch (error) {
    status(saveFailure(error.message));
    return;
  } finally {
    dom('storesSave').disabled = false;
  }
  if (result?.fresh) {
    state.shop = result.fresh;
    drawShop();
  }
  status(result?.liveMessage || MESSAGES.applied);
  await loadList();
}

function cleanHeaderInput(id, clean) {
  dom(id).addEventListener('input', () => {
    const cleaned = clean(dom(id).value);
    if (cleaned !== dom(id).value) dom(id).value = cleaned;
  });
}

// Runs once, when the view's parts are first in (views.js).
export function startView() {
  cleanHeaderInput('storesNpc', (t) => digitsOnly(t, 5));
  cleanHeaderInput('storesRestock', (t) => digitsOnly(t, 4));
  dom('storesRestock').addEventListener('change', () => {
    dom('storesRestock').value = String(restockValue(dom('storesRestock').value));
  });
  dom('storesSearch').addEventListener('input', () => {
    clearTimeout(state.searchTimer);
    state.searchTimer = setTimeout(() => {
      state.search = dom('storesSearch').value.trim();
      state.page = 1;
      loadList().catch(logFailure('StoresList'));
    }, 250);
  });
  dom('storesPrev').addEventListener('click', () => { state.page -= 1; loadList().catch(logFailure('StoresList')); });
  dom('storesNext').addEventListener('click', () => { state.page += 1; loadList().catch(logFailure('StoresList')); });
  dom('storesAddSlot').addEventListener('click', () => {
    state.slots.push(editorSlot({ itemId: 0, amount: 0, buyPrice: -1, sellPrice: 0 }));
    state.slots.at(-1).loaded = null;
    drawSlots();
  });
  dom('storesSave').addEventListener('click', () => { save().catch(logFailure('StoresSave')); });
  dom('storesReload').addEventListener('click', () => {
    if (state.shop) openShop(Number(state.shop.id)).catch(logFailure('StoresGet'));
  });
  registerViewLoader('stores', loadList);
}
