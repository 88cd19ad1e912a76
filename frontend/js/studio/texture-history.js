// Undo and redo for the texture editor: snapshots of settings and pixels,
// at most `maxCount` of them and at most `maxBytes` of pixel data in all;
// past either cap the oldest go first. Pure.

export const UNDO_LIMIT = 32;
export const UNDO_BYTES = 16 * 1024 * 1024;

const sizeOf = (snapshot) => snapshot.pixels?.data?.length ?? 0;

export class EditHistory {
  #undo = [];
  #redo = [];
  #maxCount;
  #maxBytes;

  constructor({ maxCount = UNDO_LIMIT, maxBytes = UNDO_BYTES } = {}) {
    this.#maxCount = maxCount;
    this.#maxBytes = maxBytes;
  }

  get canUndo() { return this.#undo.length > 0; }
  get canRedo() { return this.#redo.length > 0; }
  get size() { return this.#undo.length; }
  get bytes() { return this.#undo.reduce((sum, s) => sum + sizeOf(s), 0); }

  // Records the state before an edit; a new edit ends what could be redone.
  record(snapshot) {
    this.#undo.push(snapshot);
    this.#redo = [];
    while (this.#undo.length > this.#maxCount || (this.#undo.length > 1 && this.bytes > this.#maxBytes)) this.#undo.shift();
    if (this.bytes > this.#maxBytes) this.#undo = [];
  }

  // The state to return to, given the current one (kept for redo); null when
  // there is none.
  undo(current) {
    const previous = this.#undo.pop();
    if (!previous) return null;
    this.#redo.push(current);
    return previous;
  }

  redo(current) {
    const next = this.#redo.pop();
    if (!next) return null;
    this.#undo.push(current);
    return next;
  }

  clear() {
    this.#undo = [];
    this.#redo = [];
  }
}
