// The default release's client is the runnable stand-in game client, so a Play against
// the emulator starts a real Java program.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';

import { control, request, requestJson, startEmulator } from '../testkit/harness.mjs';

function manifestOf(jarFile) {
  return execFileSync('unzip', ['-p', jarFile, 'META-INF/MANIFEST.MF'], { encoding: 'utf8' });
}

describe('stand-in game client releases', () => {
  let emu;
  let dir;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(async () => {
    await control(emu, 'POST', 'reset');
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'talvo-standin-release-'));
  });

  const download = async (url) => {
    const reply = await request(emu, { path: new URL(url).pathname });
    assert.equal(reply.status, 200);
    const file = path.join(dir, 'Talvo.jar');
    fs.writeFileSync(file, reply.body);
    return file;
  };

  it('serve a default release that runs and ends the way its script asks', async (t) => {
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
    const { client } = (await requestJson(emu, { path: '/api/launcher' })).json;
    const jar = await download(client.url);
    assert.match(manifestOf(jar), /^Main-Class: talvo\.standin\.Main\r$/m);
    assert.match(manifestOf(jar), /^Implementation-Version: 1\.0\.0\.1\r$/m);
    fs.writeFileSync(path.join(dir, 'talvo-standin.txt'), 'mode=fail\nexitCode=9\nrunMillis=0\n');
    const run = spawnSync('java', ['-Dtalvo.musicVolume=35', '-jar', jar], { cwd: dir, encoding: 'utf8' });
    assert.equal(run.status, 9, run.stderr);
    const names = fs.readdirSync(path.join(dir, 'logs')).sort();
    assert.equal(names.length, 2, names.join(', '));
    const [log, running] = names;
    assert.match(log, /^session-[0-9a-f-]{36}\.log$/);
    assert.equal(running, 'session-latest.txt');
    const text = fs.readFileSync(path.join(dir, 'logs', log), 'utf8');
    assert.match(text, /^talvo\.musicVolume=35$/m);
    assert.match(text, /^no bridge port given$/m);
    // The running log has the same lines, each as the client's log writes it.
    assert.match(fs.readFileSync(path.join(dir, 'logs', running), 'utf8'), /Z \[standin\] INFO talvo\.musicVolume=35\n/);

    // On request the running log gets what real logs hold: bytes that are not
    // UTF-8, a character written in two parts, a very long line; the previous
    // run's log moves to session-previous.txt.
    fs.writeFileSync(path.join(dir, 'talvo-standin.txt'), 'mode=clean\nawkwardBytes=1\nlongLineBytes=5000\nrunMillis=0\n');
    const again = spawnSync('java', ['-jar', jar], { cwd: dir });
    assert.equal(again.status, 0, String(again.stderr));
    const bytes = fs.readFileSync(path.join(dir, 'logs', 'session-latest.txt'));
    assert.ok(bytes.includes(Buffer.from([0x62, 0x61, 0x64, 0x20, 0xff, 0xfe])), 'invalid bytes written as they are');
    assert.ok(bytes.includes(Buffer.from('split € sign\n')), 'the split character is whole once both parts are in');
    assert.ok(bytes.toString('latin1').split('\n').some((line) => line.length >= 5000), 'one very long line');
    assert.match(fs.readFileSync(path.join(dir, 'logs', 'session-previous.txt'), 'utf8'), /talvo\.musicVolume=35/);
  });

  it('publish other versions runnable on request, and placeholders otherwise', async (t) => {
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
    const runnable = (await control(emu, 'POST', 'releases', { version: '1.2.0.0', runnable: true })).json;
    const manifest = manifestOf(await download(runnable.client.url));
    assert.match(manifest, /^Main-Class: talvo\.standin\.Main\r$/m);
    assert.match(manifest, /^Implementation-Version: 1\.2\.0\.0\r$/m);
    const placeholder = (await control(emu, 'POST', 'releases', { version: '1.2.0.1' })).json;
    assert.doesNotMatch(manifestOf(await download(placeholder.client.url)), /Main-Class/);
    for (const body of [{ version: '1.2.0.2', runnable: 'yes' }, { version: '1.2.0.2', runnable: true, client: 'eA==' }]) {
      assert.equal((await control(emu, 'POST', 'releases', body)).status, 400, JSON.stringify(body));
    }
  });
});
