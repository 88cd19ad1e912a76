// The live shops under /api/launcher/admin/stores: list, detail, save, the currency
// enumeration and item definitions. They need a bearer token of an account with the
// shop stock permission.
//
// Control route (never recorded):
//   POST /__emulator/stores/:id/touch   the shop changes behind the editor: the next
//                                       save with the old revision meets "shop_revision_changed"

import { HttpError, jsonAnswer } from '../lib/answer.mjs';
import { bearerAccount } from '../lib/identity.mjs';
import { STORE_CURRENCIES, STORE_ITEMS } from '../lib/stores.mjs';
import { LAUNCHER_API_BASE } from './launcher.mjs';

export const STORES_BASE = `${LAUNCHER_API_BASE}/admin/stores`;
const PERMISSION = 'game.shop.manage-stock';

function staff(state, ctx) {
  const account = bearerAccount(state, ctx);
  if (!account.permissions.includes(PERMISSION)) throw new HttpError(403, 'forbidden');
  return account;
}

function idParam(ctx, name = 'id') {
  if (!/^\d{1,9}$/.test(ctx.params[name])) throw new HttpError(400, `invalid ${name}`);
  return Number(ctx.params[name]);
}

export function registerStoreRoutes(router, state) {
  const stores = () => state.stores;

  router.get(STORES_BASE, (ctx) => {
    staff(state, ctx);
    const search = (ctx.query.get('search') ?? '').toLowerCase();
    const page = Number(ctx.query.get('page') ?? 1);
    const per = Number(ctx.query.get('per') ?? 50);
    const found = [...stores().stores.values()].filter((s) => !search || s.name.toLowerCase().includes(search));
    const start = Math.max(0, (page - 1) * per);
    return jsonAnswer(200, { total: found.length, page, per, scope: 'live-gameserver',
      stores: found.slice(start, start + per).map((s) => stores().entry(s)) });
  });
  router.get(`${STORES_BASE}/enums`, (ctx) => {
    staff(state, ctx);
    return jsonAnswer(200, { currencies: STORE_CURRENCIES });
  });
  router.get(`${STORES_BASE}/item-definition/:id`, (ctx) => {
    staff(state, ctx);
    const id = idParam(ctx);
    const item = STORE_ITEMS.get(id);
    if (!item) throw new HttpError(404, `item ${id} not found`);
    return jsonAnswer(200, { id, name: item.name, price: item.price, scope: 'live-gameserver' });
  });
  router.get(`${STORES_BASE}/:id`, (ctx) => {
    staff(state, ctx);
    const detail = stores().detail(idParam(ctx));
    if (!detail) throw new HttpError(404, `store ${ctx.params.id} not found`);
    return jsonAnswer(200, detail);
  });
  router.put(`${STORES_BASE}/:id`, (ctx) => {
    staff(state, ctx);
    const id = idParam(ctx);
    const payload = ctx.json();
    if (payload === null || typeof payload !== 'object' || Array.isArray(payload)) {
      throw new HttpError(400, 'request body must be a JSON object');
    }
    try {
      return jsonAnswer(200, stores().save(id, payload));
    } catch (err) {
      throw new HttpError(err.status ?? 400, err.message);
    }
  });

  router.post('/__emulator/stores/:id/touch', (ctx) => {
    const id = idParam(ctx);
    if (!stores().stores.has(id)) throw new HttpError(404, `store ${id} not found`);
    stores().touch(id);
    return jsonAnswer(200, { revision: stores().revision(id) });
  });
}
