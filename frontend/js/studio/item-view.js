// The item balance editor: the game server's item values (name, price,
// weight, bonuses) with their draft, review and publication.
import { registerViewLoader } from '../navigation.js';
import { startBalanceEditor } from './balance-editor.js';

// Runs once, when the view's parts are first in (views.js).
export function startView() {
  const editor = startBalanceEditor('item');
  registerViewLoader('item', editor.loadList);
}
