// The dashboard's views, in the order their sections stand in the main area,
// which of them are built at start, what each one loads when it first opens,
// and when a view's loader runs.

export const VIEW_LIST = Object.freeze([
  'home', 'news', 'account', 'support', 'music', 'admin', 'client-logs', 'server', 'cache',
  'sprite-group', 'model', 'item', 'stores', 'npc', 'npc-placement', 'npc-drops', 'object',
  'anim', 'texture', 'interface', 'map', 'settings',
]);

// Built with the dashboard at start: the shell writes into these before they
// are ever opened (the home view's status, QR code and purge buttons; the
// name and e-mail of the account view at every sign-in).
export const BUILT_AT_START = Object.freeze(['home', 'account']);

// Every other view is loaded the first time it opens (view-parts.js): its
// fragment views/<name>.html fills its empty section, then the stylesheets
// listed here are linked and awaited, then its module (when it has one) is
// imported and its start function runs once. To give a view a stylesheet or
// a module, add it here; the module's start function may register the view's
// loader (navigation.js registerViewLoader), which runs after the parts are in.
//   name: { styles: ['css/<file>.css'], module: () => import('./<view>/<view>-view.js') }
// A module exports `startView(section)`.
// The model browser's script can fail to load (a broken build, a script the
// web view refuses); its list then says why instead of staying empty.
function modelEditorFailed(error) {
  return {
    startView(section) {
      const item = document.createElement('li');
      item.textContent = `Failed to load model editor: ${error?.message ?? error}`;
      section.querySelector('#modelList')?.replaceChildren(item);
    },
  };
}

export const VIEW_PARTS = Object.freeze({
  news: { styles: [], module: () => import('./news/news-view.js') },
  admin: { styles: ['css/staff.css'], module: () => import('./admin/admin-view.js') },
  server: { styles: ['css/staff.css'], module: () => import('./server/server-view.js') },
  music: { styles: ['css/music.css'], module: () => import('./music/music-view.js') },
  support: { styles: ['css/support.css'], module: () => import('./support/support-view.js') },
  'client-logs': { styles: ['css/logs.css'], module: () => import('./logs/logs-view.js') },
  cache: { styles: ['css/editors.css'], module: () => import('./studio/cache-view.js') },
  'sprite-group': { styles: ['css/editors.css', 'css/sprite.css'], module: () => import('./studio/sprite-view.js') },
  model: { styles: ['css/editors.css', 'css/model.css'], module: () => import('./studio/model/model-view.js').catch(modelEditorFailed) },
  item: { styles: ['css/editors.css', 'css/balance.css'], module: () => import('./studio/item-view.js') },
  stores: { styles: ['css/editors.css', 'css/balance.css'], module: () => import('./studio/stores-view.js') },
  npc: { styles: ['css/editors.css', 'css/balance.css'], module: () => import('./studio/npc-view.js') },
  'npc-placement': { styles: ['css/editors.css', 'css/npc-studio.css'], module: () => import('./studio/placement-view.js') },
  'npc-drops': { styles: ['css/editors.css', 'css/npc-studio.css'], module: () => import('./studio/drops-view.js') },
  object: { styles: ['css/editors.css', 'css/model.css'], module: () => import('./studio/object/object-view.js') },
  anim: { styles: ['css/editors.css', 'css/model.css'], module: () => import('./studio/anim/anim-view.js') },
  texture: { styles: ['css/editors.css', 'css/texture.css'], module: () => import('./studio/texture-view.js') },
  interface: { styles: ['css/editors.css', 'css/interface.css'], module: () => import('./studio/interface/interface-view.js') },
  map: { styles: ['css/map.css'], module: () => import('./map/map-view.js') },
  settings: { styles: ['css/settings.css'], module: () => import('./settings/settings-view.js') },
});

export function viewParts(name) {
  return VIEW_PARTS[name] ?? { styles: [] };
}

// These show live account and ticket data, so they reload on every visit.
const EVERY_VISIT = new Set(['account', 'support']);

export function shouldRunLoader(name, loadedViews) {
  return EVERY_VISIT.has(name) || !loadedViews.has(name);
}
