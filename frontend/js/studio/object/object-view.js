// The object view: the list of the chosen source on the left, the opened
// object on the right (object-detail.js), the reference model import below it
// (object-import.js).
import { registerViewLoader } from '../../navigation.js';
import { clearDetail, openObject, wireDetail } from './object-detail.js';
import { wireImport } from './object-import.js';
import { loadList, wireList } from './object-list.js';

const open = (source, id) => { openObject(source, id); };

// Runs once, when the view's parts are first in (views.js).
export function startView() {
  wireList(open, clearDetail);
  wireDetail();
  wireImport();
  registerViewLoader('object', () => loadList(open));
}
