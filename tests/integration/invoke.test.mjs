// talvo-invoke: the fixed command-line interface every integration test uses.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import {
  chmod, mkdir, readdir, readFile, writeFile,
} from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';

import {
  invoke, invokeBinary, invokeUntil, makeHome,
} from '../support/launcher-tools.mjs';

// A uid with no entry in the password database, so it has no home there.
const STRANGER_UID = '54321';

describe('talvo-invoke', () => {
  it('calls methods in order and prints one JSON line per result', async (t) => {
    const home = await makeHome(t);
    const { code, lines } = await invoke(home, ['Version', 'SetLastTab', '["news"]', 'LastTab', 'RequestClose']);
    assert.equal(code, 0);
    assert.deepEqual(lines, [
      { method: 'Version', result: '3.10' },
      { method: 'SetLastTab', result: null },
      { method: 'LastTab', result: 'news' },
      { method: 'RequestClose', result: 'quit' },
    ]);
  });

  it('keeps state in the install root under HOME between runs', async (t) => {
    const home = await makeHome(t);
    await invoke(home, ['SetLastTab', '["settings"]']);
    const { lines } = await invoke(home, ['LastTab']);
    assert.deepEqual(lines, [{ method: 'LastTab', result: 'settings' }]);
    const config = JSON.parse(await readFile(path.join(home, 'Talvo', 'config.json'), 'utf8'));
    assert.equal(config.last_tab, 'settings');
    assert.match(config.install_uuid, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it('reports unknown methods and bad arguments as error lines and goes on', async (t) => {
    const home = await makeHome(t);
    const { code, lines } = await invoke(home, [
      'NoSuchMethod', 'SetLastTab', '[5]', 'SetLastTab', '["a","b"]', 'SetLastTab', 'Version',
    ]);
    assert.equal(code, 0);
    assert.deepEqual(lines, [
      { method: 'NoSuchMethod', error: 'unknown method NoSuchMethod' },
      { method: 'SetLastTab', error: 'SetLastTab: argument 1: expected a string, got an integer' },
      { method: 'SetLastTab', error: 'SetLastTab: expected 1 argument, got 2' },
      { method: 'SetLastTab', error: 'SetLastTab: expected 1 argument, got 0' },
      { method: 'Version', result: '3.10' },
    ]);
  });

  it('accepts --wait anywhere on the line and stays that long', async (t) => {
    const home = await makeHome(t);
    for (const args of [['--wait', '0.6', 'Version'], ['Version', '--wait', '0.6'], ['Version', '[]', '--wait', '0.6']]) {
      const started = Date.now();
      const { code, lines } = await invoke(home, args);
      assert.equal(code, 0, args.join(' '));
      assert.deepEqual(lines, [{ method: 'Version', result: '3.10' }], args.join(' '));
      assert.ok(Date.now() - started >= 600, `${args.join(' ')} returned before the wait ended`);
    }
  });

  it('keeps nothing anywhere without a home directory', async (t) => {
    if (process.getuid() !== 0) {
      t.skip('switching to a uid without a password entry needs root');
      return;
    }
    // The temporary directory is where a home-less run used to keep its files.
    const tmp = await makeHome(t);
    await chmod(tmp, 0o777);
    const env = { PATH: process.env.PATH, TMPDIR: tmp };
    const { code, stdout, stderr } = await new Promise((resolve) => {
      execFile('setpriv', [`--reuid=${STRANGER_UID}`, `--regid=${STRANGER_UID}`, '--clear-groups', invokeBinary,
        'SetLastTab', '["news"]', 'RunPostLoginFlow'], { env, timeout: 30000 },
      (error, out, err) => resolve({ code: error ? error.code : 0, stdout: out, stderr: err }));
    });
    assert.equal(code, 1, stderr);
    assert.equal(stdout, '');
    assert.equal(stderr, 'talvo-invoke: could not resolve user home directory\n');
    assert.deepEqual(await readdir(tmp), [], 'nothing was written to the temporary directory');
  });

  it('encodes any bytes in results and events, so the clean-up copes with any file name', async (t) => {
    const home = await makeHome(t);
    const root = path.join(home, 'Talvo');
    // A runtime in place keeps the runtime row from downloading one.
    await mkdir(path.join(root, 'jre', 'bin'), { recursive: true });
    await mkdir(path.join(root, 'jre', 'lib'));
    await writeFile(path.join(root, 'jre', 'bin', 'java'), '#!/bin/sh\n', { mode: 0o755 });
    await writeFile(path.join(root, 'jre', 'lib', 'jvm.cfg'), '-server KNOWN\n');
    const stale = Buffer.concat([Buffer.from(`${root}/`), Buffer.from([0xff]), Buffer.from('.tmp')]);
    await writeFile(stale, 'left over');

    const cleanupDone = (lines) => lines.some((l) => l.event === 'loader:progress' && l.payload.loader === 'cleanup'
      && l.payload.done);
    const { lines } = await invokeUntil(home, ['RunPostLoginFlow', '--wait', '60'], cleanupDone);
    const cleanup = lines.filter((l) => l.event === 'loader:progress' && l.payload.loader === 'cleanup')
      .map((l) => l.payload);
    assert.ok(cleanup.some((p) => p.detail === 'Removing \uFFFD.tmp'), JSON.stringify(cleanup));
    assert.deepEqual(cleanup.at(-1), {
      loader: 'cleanup', title: 'Cleanup', detail: '1 file(s) removed', pct: 100, done: true,
    });
    assert.ok(!(await readdir(root, { encoding: 'buffer' })).some((name) => name.equals(stale.subarray(root.length + 1))),
      'the stale file is gone');
  });

  it('refuses a malformed command line with a usage message', async (t) => {
    const home = await makeHome(t);
    for (const args of [[], ['[1]', 'Version'], ['Version', '[1'], ['Version', '{"a":1}'], ['Version', '--wait'],
      ['Version', '--wait', 'soon'], ['--verbose', 'Version']]) {
      const { code, lines, stderr } = await invoke(home, args);
      assert.equal(code, 2, args.join(' '));
      assert.deepEqual(lines, [], args.join(' '));
      assert.match(stderr, /usage: talvo-invoke METHOD/, args.join(' '));
    }
  });
});
