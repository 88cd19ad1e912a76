// The dashboard's views, in the order their sections are loaded, and when a
// view's loader runs.

export const VIEW_LIST = Object.freeze([
  'home', 'news', 'account', 'support', 'music', 'admin', 'client-logs', 'server', 'cache',
  'sprite-group', 'model', 'item', 'stores', 'npc', 'npc-placement', 'npc-drops', 'object',
  'anim', 'texture', 'interface', 'map', 'settings',
]);

// These show live account and ticket data, so they reload on every visit.
const EVERY_VISIT = new Set(['account', 'support']);

export function shouldRunLoader(name, loadedViews) {
  return EVERY_VISIT.has(name) || !loadedViews.has(name);
}
