// The cache build methods through talvo-invoke against the emulator: each row of
// ROUTES is one call and either the one request it must send (method, path with
// query, JSON body) exactly as the emulator recorded it, or the local refusal that
// sends nothing. Then the raw folder import (batches, progress, the abort after a
// failed batch) and the verified download (a refused identity or a cut body leaves
// no file behind).
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { beforeEach, describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { invoke, makeHome } from '../support/launcher-tools.mjs';
import { recorded, requestsOf } from '../support/studio-table.mjs';

const STAFF = JSON.stringify(['staff@talvo.test', 'staff-demo-pass', '', false]);
const R = '/api/launcher/admin/cache/sprite-groups/repack';
const ID = '0123456789abcdef0123456789abcdef';
const ACTION = 'TalvoCacheRepackAction';

// { args, sends: [method, path, body] | refuses: text, error?: text, result?: check }
const ROUTES = [
  { args: ['list', '', '{}'], sends: ['GET', R, {}],
    result: (r) => assert.deepEqual(r, { raw_import: { files: 0, bytes: 0 }, jobs: [] }) },
  { args: ['status', ID, '{}'], sends: ['GET', `${R}/${ID}`, {}], error: 'unknown cache build' },
  { args: ['status', ID.toUpperCase(), '{}'], refuses: 'invalid cache build identifier' },
  { args: ['delete', ID, '{}'], sends: ['DELETE', `${R}/${ID}`, {}], error: 'unknown cache build' },
  { args: ['delete', '../raw', '{}'], refuses: 'invalid cache build identifier' },
  { args: ['clear-import', 'anything', '{}'], sends: ['DELETE', `${R}/raw`, {}], result: (r) => assert.equal(r.cleared, 0) },
  { args: ['begin-import', '', '{}'], sends: ['POST', `${R}/begin-import`, {}], result: (r) => assert.match(r.id, /^[0-9a-f]{32}$/) },
  { args: ['import-files', '', '{"id":"x","files":[]}'], sends: ['POST', `${R}/import-files`, { id: 'x', files: [] }],
    error: 'unknown raw import session' },
  { args: ['finish-import', '', '{"id":"x","files":0}'], sends: ['POST', `${R}/finish-import`, { id: 'x', files: 0 }],
    error: 'unknown raw import session' },
  { args: ['abort-import', ID, '{}'], sends: ['DELETE', `${R}/raw/${ID}`, {}], error: 'unknown raw import session' },
  { args: ['abort-import', '', '{}'], refuses: 'invalid cache build identifier' },
  { args: ['download', ID, '{}'], refuses: 'unsupported cache repack operation' },
  { args: ['list', '', '[]'], refuses: 'invalid cache repack request' },
  { args: ['list', '', ''], refuses: 'invalid cache repack request' },
  { args: ['start', '', '{"note":"a b"}'], sends: ['POST', R, { note: 'a b' }],
    result: (r) => assert.deepEqual([r.status, r.total], ['queued', 4]) },
  { call: 'TalvoSaveCacheRepack', args: ['nope'], refuses: 'invalid cache build identifier' },
  { call: 'TalvoSaveCacheRepack', args: [ID], sends: ['GET', `${R}/${ID}`, {}], error: 'unknown cache build' },
];

const callOf = (row) => row.call ?? ACTION;

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

async function signedInTraffic(home) {
  await emulatorControl('POST', 'reset');
  await invoke(home, ['Login', STAFF]);
  const skip = (await requestsOf(home)).length;
  await emulatorControl('POST', 'reset');
  return skip;
}

// Runs the calls after a staff sign-in; the answers (not the sign-in) and events.
async function asStaff(home, calls, env = {}) {
  const { code, lines, stderr } = await invoke(home, ['Login', STAFF, ...calls], { env });
  assert.equal(code, 0, stderr);
  const answers = lines.filter((l) => l.method);
  assert.equal(answers.shift().result?.success, true);
  return { answers, events: lines.filter((l) => l.event === 'cache-repack:import') };
}

async function dialogAnswers(home, answers) {
  const file = path.join(home, 'dialog-answers');
  await writeFile(file, answers.map((a) => JSON.stringify(a)).join('\n') + '\n');
  return { TALVO_DEV_DIALOG_ANSWERS: file };
}

async function rawFolder(home, count, extra = {}) {
  const folder = path.join(home, 'raw');
  await mkdir(path.join(folder, 'group'), { recursive: true });
  for (let i = 0; i < count; i += 1) await writeFile(path.join(folder, `s${String(i).padStart(3, '0')}.png`), `png ${i}`);
  for (const [name, text] of Object.entries(extra)) await writeFile(path.join(folder, name), text);
  return folder;
}

describe('cache build conformance', () => {
  beforeEach(() => emulatorControl('POST', 'reset'));

  it('sends exactly the request of every row, and nothing for a local refusal', async (t) => {
    const home = await makeHome(t);
    const skip = await signedInTraffic(home);
    await emulatorControl('POST', 'repack', { stepMs: 60000 });
    const { answers } = await asStaff(home, ROUTES.flatMap((row) => [callOf(row), JSON.stringify(row.args)]));
    assert.deepEqual(answers.map((a) => a.method), ROUTES.map(callOf));
    const sent = recorded((await requestsOf(home)).slice(skip));
    assert.deepEqual(sent, ROUTES.filter((row) => row.sends).map((row) => row.sends), 'requests in call order');
    ROUTES.forEach((row, i) => {
      const name = `${callOf(row)}(${JSON.stringify(row.args).slice(1, -1)})`;
      if (row.refuses !== undefined || row.error !== undefined) {
        assert.equal(answers[i].error, row.refuses ?? row.error, name);
      } else {
        assert.equal(answers[i].error, undefined, name);
        row.result?.(answers[i].result);
      }
    });
  });

  it('refuses every method without a sign-in, before any dialog or request', async (t) => {
    const home = await makeHome(t);
    const env = await dialogAnswers(home, [{ dialog: 'folder', path: home }]);
    const { lines } = await invoke(home, [ACTION, '["list","","{}"]', 'TalvoImportRawSpriteFolder',
      'TalvoSaveCacheRepack', JSON.stringify([ID])], { env });
    assert.deepEqual(lines.filter((l) => l.method).map((l) => l.error), Array(3).fill('not signed in'));
    assert.equal((await emulatorControl('GET', 'requests')).length, 0);
    await assert.rejects(readFile(`${env.TALVO_DEV_DIALOG_ANSWERS}.log`));
  });
});

describe('raw sprite folder import', () => {
  beforeEach(() => emulatorControl('POST', 'reset'));

  it('sends 501 files as batches of 500 and 1 with progress, and reports the ignored ones', async (t) => {
    const home = await makeHome(t);
    const folder = await rawFolder(home, 501, { 'notes.txt': 'hi', 'group/4_1_2.json': '{"frames":1}' });
    const skip = await signedInTraffic(home);
    const env = await dialogAnswers(home, [{ dialog: 'folder', path: folder }]);
    const { answers, events } = await asStaff(home, ['TalvoImportRawSpriteFolder'], env);
    assert.equal(answers[0].error, undefined);
    assert.deepEqual([answers[0].result.files, answers[0].result.ignored], [502, 1]);

    const sent = (await requestsOf(home)).slice(skip);
    assert.deepEqual(sent.map((r) => [r.method, r.path]), [['POST', `${R}/begin-import`], ['POST', `${R}/import-files`],
      ['POST', `${R}/import-files`], ['POST', `${R}/finish-import`]]);
    const [, first, second, finish] = sent.map((r) => JSON.parse(r.body));
    assert.deepEqual([first.files.length, second.files.length], [500, 2]);
    assert.deepEqual(first.files[0], { path: 'group/4_1_2.json', data: Buffer.from('{"frames":1}').toString('base64') });
    assert.deepEqual(second.files.at(-1), { path: 's500.png', data: Buffer.from('png 500').toString('base64') });
    assert.deepEqual(finish, { id: first.id, files: 502 });
    assert.equal(events.length, 502);
    assert.deepEqual([events[0].payload, events.at(-1).payload], [{ done: 1, total: 502 }, { done: 502, total: 502 }]);
    const log = (await readFile(`${env.TALVO_DEV_DIALOG_ANSWERS}.log`, 'utf8')).trim().split('\n').map((l) => JSON.parse(l));
    assert.deepEqual(log.map((l) => [l.dialog, l.title]), [['folder', 'Choose raw Sprites or sprite-groups folder']]);
  });

  it('aborts the session when the second batch fails, and a cancelled chooser sends nothing', async (t) => {
    const home = await makeHome(t);
    const folder = await rawFolder(home, 501);
    const skip = await signedInTraffic(home);
    await emulatorControl('POST', 'repack', { failBatch: 2 });
    const env = await dialogAnswers(home, [{ dialog: 'folder', path: folder }, { dialog: 'folder', cancel: true }]);
    const { answers } = await asStaff(home, ['TalvoImportRawSpriteFolder', 'TalvoImportRawSpriteFolder'], env);
    assert.equal(answers[0].error, 'raw import batch 2 was rejected');
    assert.deepEqual([answers[1].error, answers[1].result], [undefined, null]);
    const sent = (await requestsOf(home)).slice(skip);
    const id = JSON.parse(sent[0].body) && JSON.parse(sent[1].body).id;
    assert.deepEqual(sent.map((r) => [r.method, r.path]), [['POST', `${R}/begin-import`], ['POST', `${R}/import-files`],
      ['POST', `${R}/import-files`], ['DELETE', `${R}/raw/${id}`]]);
    const repack = await emulatorControl('GET', 'repack');
    assert.deepEqual([repack.sessions, repack.raw], [[], []]);
  });
});

describe('saving a verified build', () => {
  beforeEach(() => emulatorControl('POST', 'reset'));

  async function completedBuild(home, cacheBytes = 300000) {
    await emulatorControl('POST', 'repack', { stepMs: 0, cacheBytes });
    const { answers } = await asStaff(home, [ACTION, '["start","","{}"]']);
    return answers[0].result;
  }

  it('writes the ZIP whose SHA-256 the services verified, and a cancelled dialog keeps nothing', async (t) => {
    const home = await makeHome(t);
    const job = await completedBuild(home);
    const target = path.join(home, 'out', 'build.zip');
    await mkdir(path.dirname(target));
    await writeFile(target, 'old file');
    const env = await dialogAnswers(home, [{ dialog: 'save', path: target }, { dialog: 'save', cancel: true }]);
    const { answers } = await asStaff(home, ['TalvoSaveCacheRepack', JSON.stringify([job.id]),
      'TalvoSaveCacheRepack', JSON.stringify([job.id])], env);
    assert.deepEqual(answers.map((a) => a.result), [target, '']);
    const bytes = await readFile(target);
    assert.deepEqual([bytes.length, sha256(bytes)], [job.bytes, job.sha256]);
    assert.deepEqual(await readdir(path.dirname(target)), ['build.zip']);
    const log = (await readFile(`${env.TALVO_DEV_DIALOG_ANSWERS}.log`, 'utf8')).trim().split('\n').map((l) => JSON.parse(l));
    assert.equal(log[0].title, 'Save full Talvo cache build');
    const download = (await emulatorControl('GET', 'requests')).find((r) => r.path.endsWith('/download'));
    assert.equal(download.method, 'GET');
    assert.match(download.headers.authorization, /^Bearer /);
    assert.notEqual(download.headers.accept, 'application/json');
  });

  it('leaves neither the target nor a part file after a refused identity or a cut or changed body', async (t) => {
    const home = await makeHome(t);
    const job = await completedBuild(home);
    const download = `${R}/${job.id}/download`;
    await emulatorControl('POST', 'faults', [
      { method: 'GET', path: download, status: 200, headers: { 'x-talvo-sha256': job.sha256.toUpperCase() }, body: 'zip' },
      { method: 'GET', path: download, truncate: true },
      { method: 'GET', path: download, tamper: true },
    ]);
    const dir = path.join(home, 'out');
    await mkdir(dir);
    const target = path.join(dir, 'build.zip');
    const env = await dialogAnswers(home, Array(3).fill({ dialog: 'save', path: target }));
    const save = Array(3).fill(['TalvoSaveCacheRepack', JSON.stringify([job.id])]).flat();
    const { answers } = await asStaff(home, save, env);
    assert.equal(answers[0].error, 'downloaded cache identity differs from the verified build');
    assert.ok(answers[1].error, 'a cut body fails');
    assert.equal(answers[2].error, 'full cache download failed length or SHA-256 verification');
    // Status answers that must not be trusted: no dialog, no download.
    await emulatorControl('POST', 'faults', [
      { method: 'GET', path: `${R}/${job.id}`, status: 200, body: { ...job, verified: 'true' } },
      { method: 'GET', path: `${R}/${job.id}`, status: 200, body: { ...job, bytes: 1.5 } },
    ]);
    const refused = await asStaff(home, save.slice(0, 4), env);
    assert.deepEqual(refused.answers.map((a) => a.error),
      ['the full cache build has not passed verification', 'invalid cache build length']);
    assert.deepEqual(await readdir(dir), []);
  });

  it('saves a build of several writer chunks whole, and one changed in its middle not at all', async (t) => {
    // 20 MiB: more 4 MiB chunks than the part file's writer holds, so they
    // are written, hashed and reused while the rest still arrives; the
    // changed byte lies past the first chunk.
    const home = await makeHome(t);
    const job = await completedBuild(home, 20 * 1024 * 1024);
    await emulatorControl('POST', 'faults', [{ method: 'GET', path: `${R}/${job.id}/download`, tamper: true }]);
    const dir = path.join(home, 'out');
    await mkdir(dir);
    const target = path.join(dir, 'build.zip');
    const env = await dialogAnswers(home, Array(2).fill({ dialog: 'save', path: target }));
    const { answers } = await asStaff(home, Array(2).fill(['TalvoSaveCacheRepack', JSON.stringify([job.id])]).flat(), env);
    assert.equal(answers[0].error, 'full cache download failed length or SHA-256 verification');
    assert.equal(answers[1].result, target);
    const bytes = await readFile(target);
    assert.deepEqual([bytes.length, sha256(bytes)], [job.bytes, job.sha256]);
    assert.deepEqual(await readdir(dir), ['build.zip']);
  });
});
