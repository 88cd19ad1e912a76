// The document asks for app.js's whole static import graph by its preload
// links, so a module that app.js (or one of its imports) starts importing
// must get a link too, and a link no longer needed must go: a missing one
// costs the start an import level, a stale one a request for nothing.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

const frontend = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../frontend');

// Static imports and re-exports of one module (dynamic import() excluded).
// The sources are our own, written one statement per import.
const STATIC_IMPORT = /^\s*(?:import|export)\b[^'";]*?\bfrom\s*['"]([^'"]+)['"]|^\s*import\s*['"]([^'"]+)['"]/gm;

function staticImports(source) {
  return [...source.matchAll(STATIC_IMPORT)].map((match) => match[1] ?? match[2]);
}

// Every module app.js needs before it runs, as paths under frontend/.
// build-settings.js is written by the build; it imports nothing.
async function importGraph(entry) {
  const found = new Set();
  const visit = async (file) => {
    if (found.has(file)) return;
    found.add(file);
    if (file === 'js/build-settings.js') return;
    const source = await readFile(path.join(frontend, file), 'utf8');
    for (const specifier of staticImports(source)) {
      assert.ok(specifier.startsWith('.'), `${file} imports ${specifier} by name, which a preload link cannot name`);
      await visit(path.posix.join(path.posix.dirname(file), specifier));
    }
  };
  await visit(entry);
  found.delete(entry);
  return found;
}

describe('module preload links', () => {
  it('finds static imports and re-exports, and leaves dynamic imports out', () => {
    const source = [
      "import { a } from './a.js';",
      'import {',
      '  b,',
      "  c } from './b.js';",
      "export { d } from './d.js';",
      "import './side-effect.js';",
      "const later = import('./later.js');",
      "// import { e } from './commented-out.js' stays a comment",
    ].join('\n');
    assert.deepEqual(staticImports(source), ['./a.js', './b.js', './d.js', './side-effect.js']);
  });

  it('name exactly the modules app.js imports, directly or not', async () => {
    const page = await readFile(path.join(frontend, 'index.html'), 'utf8');
    const links = [...page.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((match) => match[1]);
    assert.equal(new Set(links).size, links.length, 'a module is preloaded twice');
    assert.deepEqual(new Set(links), await importGraph('js/app.js'));
    // Each link comes after the import map, which must be in place before
    // any module is fetched.
    assert.ok(page.indexOf('<script type="importmap">') < page.indexOf('rel="modulepreload"'));
  });
});
