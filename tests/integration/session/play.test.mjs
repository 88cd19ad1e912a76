// Play through talvo-invoke against the services emulator, whose default release is
// the runnable stand-in game client: installing what is missing, starting the client
// with the player's settings, its records reaching the services through the bridge,
// Play offline, a refused rollback, one game at a time, Stop and the purges.
// The stand-in reads talvo-standin.txt in the install root (its working directory).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { mkdir, readFile, readdir, rm, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { beforeEach, describe, it } from 'node:test';

import { emulatorControl } from '../../support/emulator.mjs';
import { invoke, invokeUntil, makeHome } from '../../support/launcher-tools.mjs';

const LOGIN = ['Login', JSON.stringify(['player@talvo.test', 'player-demo-pass', '', true])];
const CACHE_RUNNING = 'game is running — close the client first (purge locks main_file_cache.dat on Windows)';
const JAR_RUNNING = 'game is running — close the client first (JVM holds Talvo.jar open)';

async function playerHome(t, script) {
  const home = await makeHome(t);
  const root = path.join(home, 'Talvo');
  await mkdir(root, { recursive: true });
  const l = {
    home,
    root,
    script: (text) => writeFile(path.join(root, 'talvo-standin.txt'), text),
    log: () => readFile(path.join(root, 'launcher.log'), 'utf8').catch(() => ''),
    // Run the calls and wait for the game to end, or for `until` (with --wait
    // holding the launcher open until then).
    playToEnd: async (...calls) => (await invokeUntil(home, [...calls, '--wait', '120'], stopped)).lines,
    playUntil: async (until, ...calls) => (await invokeUntil(home, [...calls, '--wait', '120'], until)).lines,
    // The stand-in's session logs: {uuid, text} for each.
    sessions: async () => {
      // Only the per-session files: logs/ also holds the running session-latest.txt.
      const names = (await readdir(path.join(root, 'logs')).catch(() => [])).filter((name) => /^session-.*\.log$/.test(name));
      return Promise.all(names.map(async (name) => ({
        uuid: /^session-(.*)\.log$/.exec(name)[1],
        text: await readFile(path.join(root, 'logs', name), 'utf8'),
      })));
    },
  };
  await l.script(script);
  return l;
}

const stopped = (lines) => lines.some((line) => line.event === 'game:stopped');
const result = (lines, method) => {
  const line = lines.find((l) => l.method === method);
  return line && ('result' in line ? line.result : { rejected: line.error });
};
const events = (lines, name) => lines.filter((l) => l.event === name).map((l) => l.payload);
const row = (lines, loader) => events(lines, 'loader:progress').filter((p) => p.loader === loader);
const finalOf = (lines, loader) => row(lines, loader).find((p) => p.done);

// The emulator's log-ingest batches, once `count` records have arrived.
async function ingested(count) {
  for (let i = 0; i < 200; i += 1) {
    const { batches } = await emulatorControl('GET', 'log-ingest');
    if (batches.reduce((n, b) => n + b.entries.length, 0) >= count) return batches;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return (await emulatorControl('GET', 'log-ingest')).batches;
}

describe('Play through talvo-invoke', () => {
  beforeEach(() => emulatorControl('POST', 'reset'));

  it('installs what is missing, starts the stand-in and forwards its records under its session', async (t) => {
    const l = await playerHome(t, 'mode=clean\nrecords=4\nrunMillis=200\n');
    const lines = await l.playToEnd(...LOGIN, 'PlayGame');
    assert.equal(result(lines, 'PlayGame'), null);

    assert.deepEqual(row(lines, 'jre')[0], {
      loader: 'jre', title: 'Java runtime', detail: 'Fetching — was purged or missing', pct: 0, done: false,
    });
    assert.equal(finalOf(lines, 'jre').detail, 'Installed · Temurin 21');
    assert.deepEqual(finalOf(lines, 'client'),
      { loader: 'client', title: 'Talvo.jar', detail: 'Ready · v1.0.0.1', pct: 100, done: true });
    assert.equal(finalOf(lines, 'cache').detail, 'Client-managed · hydrates on launch');

    const started = lines.findIndex((line) => line.event === 'game:started');
    const ended = lines.findIndex((line) => line.event === 'game:stopped');
    assert.ok(started >= 0 && started < ended, 'game:stopped follows game:started');
    assert.ok(lines[started].payload.pid > 0);
    assert.deepEqual(lines[ended].payload, { exit_code: 0, error: 'ok' });
    assert.deepEqual(events(lines, 'ipc:log').map((p) => p.msg),
      ['record 1 of 4', 'record 2 of 4', 'record 3 of 4', 'record 4 of 4']);

    const [session] = await l.sessions();
    assert.match(session.uuid, /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);
    assert.match(session.text, /^bridge reply: \{"type":"hello-ok","user_id":1001\}$/m);
    assert.match(session.text, /^talvo\.musicVolume=35$/m);
    assert.match(session.text, /^heap max 2147483648$/m);
    const batches = await ingested(4);
    assert.deepEqual(batches.map((b) => [b.account_id, b.session_uuid]), batches.map(() => [1001, session.uuid]));
    assert.deepEqual(batches.flatMap((b) => b.entries).map((e) => [e.level, e.logger, e.msg]),
      [1, 2, 3, 4].map((i) => ['INFO', 'standin', `record ${i} of 4`]));
    assert.match(await l.log(), /launched game: pid=\d+\n.*game exited: code=0 err=ok\n/s);
  });

  it('plays offline with the last verified client, and fetches a deleted runtime first', async (t) => {
    const l = await playerHome(t, 'mode=clean\nrecords=0\nrunMillis=0\n');
    assert.equal(result(await l.playToEnd('PlayGame'), 'PlayGame'), null);

    await emulatorControl('POST', 'faults', { method: 'GET', path: '/api/launcher', status: 503, times: 0 });
    const offline = await l.playToEnd('PlayGame');
    assert.equal(result(offline, 'PlayGame'), null);
    assert.equal(row(offline, 'jre').length, 0, 'a present runtime is left alone');
    assert.equal(finalOf(offline, 'client').detail, 'Ready · v1.0.0.1');
    assert.deepEqual(events(offline, 'game:stopped'), [{ exit_code: 0, error: 'ok' }]);
    assert.match(await l.log(),
      /signed release refresh unavailable; using last verified client: launcher API release metadata is unavailable/);

    await rm(path.join(l.root, 'jre'), { recursive: true });
    const repaired = await l.playToEnd('PlayGame');
    assert.equal(result(repaired, 'PlayGame'), null);
    const progress = events(repaired, 'loader:progress');
    assert.deepEqual([progress[0].loader, progress[0].detail], ['jre', 'Fetching — was purged or missing']);
    const jreDone = progress.findIndex((p) => p.loader === 'jre' && p.done);
    const clientFirst = progress.findIndex((p) => p.loader === 'client');
    assert.ok(jreDone >= 0 && jreDone < clientFirst, 'the runtime is installed before the client is examined');
    assert.equal(progress[jreDone].detail, 'Installed · Temurin 21');
    assert.deepEqual(events(repaired, 'game:stopped'), [{ exit_code: 0, error: 'ok' }]);
  });

  it('says which client it starts when the announced update cannot be installed', async (t) => {
    const l = await playerHome(t, 'mode=clean\nrecords=0\nrunMillis=0\n');
    assert.equal(finalOf(await l.playToEnd('PlayGame'), 'client').detail, 'Ready · v1.0.0.1');

    await emulatorControl('POST', 'releases', { version: '1.0.0.2', runnable: true });
    await emulatorControl('POST', 'faults',
      { method: 'GET', path: '/client-releases/1.0.0.2/artifacts/Talvo.jar', tamper: true, times: 0 });
    const kept = await l.playToEnd('PlayGame');
    assert.equal(result(kept, 'PlayGame'), null, 'the verified 1.0.0.1 still plays');
    assert.deepEqual(finalOf(kept, 'client'), {
      loader: 'client',
      title: 'Talvo.jar',
      detail: 'Ready · v1.0.0.1 — update to v1.0.0.2 failed: downloaded artifact SHA-256 mismatch',
      pct: 100,
      done: true,
    });
    assert.deepEqual(events(kept, 'game:stopped'), [{ exit_code: 0, error: 'ok' }]);
  });

  it('refuses to start a client when the services announce a lower version', async (t) => {
    const l = await playerHome(t, 'mode=clean\nrecords=0\nrunMillis=0\n');
    await emulatorControl('POST', 'releases', { version: '1.0.0.2', runnable: true });
    assert.equal(finalOf(await l.playToEnd('PlayGame'), 'client').detail, 'Ready · v1.0.0.2');

    await emulatorControl('POST', 'releases/1.0.0.1/announce');
    const { lines } = await invoke(l.home, ['PlayGame']);
    const rollback = 'signed client rollback refused: v1.0.0.2 -> v1.0.0.1';
    assert.deepEqual(result(lines, 'PlayGame'), { rejected: `Talvo.jar verification failed: ${rollback}` });
    const final = finalOf(lines, 'client');
    assert.equal(final.err, rollback);
    assert.equal(final.detail, rollback);
    assert.equal(events(lines, 'game:started').length, 0, 'the game does not start');
    assert.match(await l.log(), new RegExp(`PlayGame: Talvo client verification/update failed: ${rollback}`));
  });

  it('runs one game at a time, keeps purges away from it, and Stop ends it uncleanly', async (t) => {
    const l = await playerHome(t, 'mode=clean\nrecords=1\nrunMillis=60000\n');
    // The unclean-exit report runs on a task of its own after the exit.
    const reported = (lines) => stopped(lines) && readFileSync(path.join(l.root, 'launcher.log'), 'utf8')
      .includes('game: unclean exit (code=-1)');
    const lines = await l.playUntil(reported, 'PlayGame', 'IsGameRunning', 'PlayGame', 'PurgeClientJar',
      'PurgeClientCache', 'StopGame');
    const results = lines.filter((line) => line.method).map((line) => ('result' in line ? line.result : line.error));
    assert.deepEqual(results, [
      null,
      true,
      'game is already running',
      { ok: false, path: '', bytesFreed: 0, filesRemoved: 0, error: JAR_RUNNING },
      { ok: false, path: '', bytesFreed: 0, filesRemoved: 0, error: CACHE_RUNNING },
      null,
    ]);
    assert.deepEqual(events(lines, 'game:stopped'), [{ exit_code: -1, error: 'ok' }]);
    const log = await l.log();
    assert.match(log, /stopping game: pid=\d+\n/);
    assert.match(log, /game exited: code=-1 err=ok\n/);

    const jarSize = (await stat(path.join(l.root, 'Talvo.jar'))).size;
    await writeFile(path.join(l.root, 'game', 'main_file_cache.dat'), 'x'.repeat(520));
    const after = await invoke(l.home, ['IsGameRunning', 'PurgeClientJar', 'PurgeClientJar', 'PurgeClientCache']);
    assert.deepEqual(after.lines.filter((line) => line.method).map((line) => line.result), [
      false,
      { ok: true, path: path.join(l.root, 'Talvo.jar'), bytesFreed: jarSize, filesRemoved: 1 },
      { ok: true, notFound: true, path: path.join(l.root, 'Talvo.jar'), bytesFreed: 0, filesRemoved: 0 },
      { ok: true, path: path.join(l.root, 'game'), bytesFreed: 520, filesRemoved: 1 },
    ]);
    // The signature and manifest stay, so the next Play repairs the bundle.
    await stat(path.join(l.root, 'Talvo.jar.release.json'));
  });

  it('passes the player\'s settings as options, leaving out values out of range', async (t) => {
    const l = await playerHome(t, 'mode=clean\nrecords=0\nrunMillis=0\n');
    await writeFile(path.join(l.root, 'config.json'), JSON.stringify({
      music_volume: 101, sfx_volume: 0, font: '', font_size: 21, font_shadow: 0, animations: false,
      animations_set: true, performance_hotkey: '', keyboard_shortcuts: true, keyboard_shortcuts_set: false,
      heap_min_mb: 256, heap_max_mb: 384, dev_overlay_details: true,
    }));
    assert.equal(result(await l.playToEnd('PlayGame'), 'PlayGame'), null);
    const [session] = await l.sessions();
    const properties = session.text.split('\n').filter((line) => /^talvo\.(?!ipc)/.test(line)).sort();
    assert.deepEqual(properties, [
      'talvo.animations=false', 'talvo.devOverlay=true', 'talvo.dynamicAccent=false', 'talvo.fontShadow=0',
      'talvo.modelTweening=false', 'talvo.sfxVolume=0', 'talvo.themeAccentColor=#D4A34A', 'talvo.themeColor=#9B5CF6',
      'talvo.viewportFPS=Fps 30',
    ]);
    // The runtime may keep a little of -Xmx for itself.
    const heapMax = Number(/^heap max (\d+)$/m.exec(session.text)[1]);
    assert.ok(heapMax > 320 * 2 ** 20 && heapMax <= 384 * 2 ** 20, `heap max ${heapMax}`);
  });
});
