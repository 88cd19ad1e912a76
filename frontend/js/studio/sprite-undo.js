// The sprite editor's undo history: serialised snapshots of the project, at
// most MAX_SNAPSHOTS of them, the oldest dropped once their sizes together
// pass MAX_BYTES. A new snapshot clears what could be redone.

export const MAX_SNAPSHOTS = 40;
export const MAX_BYTES = 32 * 1024 * 1024;

export class UndoHistory {
  #past = [];
  #future = [];
  #bytes = 0;

  constructor({ maxSnapshots = MAX_SNAPSHOTS, maxBytes = MAX_BYTES } = {}) {
    this.maxSnapshots = maxSnapshots;
    this.maxBytes = maxBytes;
  }

  get size() { return this.#past.length; }
  get bytes() { return this.#bytes; }
  get canUndo() { return this.#past.length > 0; }
  get canRedo() { return this.#future.length > 0; }

  // Records `snapshot` (a string: the state before an edit).
  record(snapshot) {
    this.#past.push(snapshot);
    this.#bytes += snapshot.length;
    this.#future = [];
    // The newest snapshot always stays, even when it alone passes the cap.
    while (this.#past.length > 1 && (this.#past.length > this.maxSnapshots || this.#bytes > this.maxBytes)) {
      this.#bytes -= this.#past.shift().length;
    }
  }

  // The snapshot to return to, given the present state; null when none.
  undo(present) {
    if (!this.canUndo) return null;
    const snapshot = this.#past.pop();
    this.#bytes -= snapshot.length;
    this.#future.push(present);
    return snapshot;
  }

  redo(present) {
    if (!this.canRedo) return null;
    const snapshot = this.#future.pop();
    this.#past.push(present);
    this.#bytes += present.length;
    return snapshot;
  }

  clear() {
    this.#past = [];
    this.#future = [];
    this.#bytes = 0;
  }
}
