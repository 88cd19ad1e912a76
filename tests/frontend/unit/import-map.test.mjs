// The page's one inline script, the import map naming three.js, runs only
// because the content policy allows its digest: the two must agree.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { describe, it } from 'node:test';

const root = new URL('../../../', import.meta.url);

describe('import map', () => {
  it('is allowed by the content policy through its digest', async () => {
    const page = await readFile(new URL('frontend/index.html', root), 'utf8');
    const policy = await readFile(new URL('app/content_policy.h', root), 'utf8');
    const scripts = [...page.matchAll(/<script type="importmap">([\s\S]*?)<\/script>/g)];
    assert.equal(scripts.length, 1);
    const digest = createHash('sha256').update(scripts[0][1]).digest('base64');
    assert.ok(policy.includes(`'sha256-${digest}'`), `policy allows sha256-${digest}`);
    assert.deepEqual(Object.keys(JSON.parse(scripts[0][1]).imports), ['three', 'three/addons/controls/OrbitControls.js']);
  });
});
