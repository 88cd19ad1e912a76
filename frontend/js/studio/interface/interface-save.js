// Saving the stage's changed definitions: one after another, each as JSON
// with two-space indentation. A definition whose save fails stays dirty, so
// the next save tries it again; the others are clean.

// `dirty`: a Set of ids, changed in place; `defs`: id -> definition;
// `save(id, text)`: a promise. Answers the counts and the failures' texts.
export async function saveDirty(dirty, defs, save) {
  let saved = 0;
  const failures = [];
  for (const id of [...dirty]) {
    try {
      await save(id, JSON.stringify(defs.get(id), null, 2));
      dirty.delete(id);
      saved += 1;
    } catch (error) {
      failures.push(`${id}: ${error?.message ?? error}`);
    }
  }
  return { saved, failed: failures.length, failures };
}
