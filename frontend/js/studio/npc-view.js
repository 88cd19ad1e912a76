// The NPC balance editor: the game server's NPC values with their drafts,
// and the queue that reviews and publishes several drafts as one plan.
import { registerViewLoader } from '../navigation.js';
import { startBalanceEditor } from './balance-editor.js';
import { startDraftQueue } from './npc-queue.js';

// Runs once, when the view's parts are first in (views.js).
export function startView() {
  let queue = null;
  const editor = startBalanceEditor('npc', { onPublished: () => queue?.reload() });
  queue = startDraftQueue({ onPublished: () => Promise.all([editor.loadList(), editor.reloadDetail()]) });
  registerViewLoader('npc', () => Promise.all([editor.loadList(), queue.reload()]));
}
