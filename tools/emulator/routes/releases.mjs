// Signed client releases: the release files under their immutable URLs, and the control
// endpoint that publishes releases and spoils them for tests.
//
//   GET  /client-releases/:version/artifacts/:file      a release file
//   GET  /__emulator/releases                           the published releases
//   POST /__emulator/releases                           publish one (and announce it)
//   POST /__emulator/releases/:version/announce         point the launcher document at it
//   PUT  /__emulator/releases/:version/files/:file      serve other bytes for one file
//   POST /__emulator/releases/:version/tamper           flip one byte of one file
//
// Redirected, oversized, cut-off or failing answers come from the fault queue, which
// applies to the release paths like to any other.

import { HttpError, answer, jsonAnswer } from '../lib/answer.mjs';
import { RELEASE_FILE_NAMES } from '../lib/releases.mjs';

const CONTENT_TYPES = {
  'Talvo.jar': 'application/java-archive',
  'Talvo.jar.release.json': 'application/json',
};

// A stand-in client as large as a real one, and then some; more would only fill
// memory, since every release is kept in it.
const MAX_PADDING_BYTES = 256 * 1024 * 1024;

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function describe(release) {
  const files = {};
  for (const [name, bytes] of release.files) {
    files[name] = { url: `${release.client.url.slice(0, release.client.url.lastIndexOf('/') + 1)}${name}`, size: bytes.length };
  }
  return { version: release.version, client: release.client, files };
}

function optionalString(body, key) {
  const value = body[key];
  if (value !== undefined && typeof value !== 'string') throw new HttpError(400, `"${key}" must be a string`);
  return value;
}

function decodeBase64(text, what) {
  if (typeof text !== 'string' || !/^[A-Za-z0-9+/]*={0,2}$/.test(text)) {
    throw new HttpError(400, `${what} must be standard base64`);
  }
  return Buffer.from(text, 'base64');
}

// The publish request as ReleaseStore.publish options.
function publishOptions(body) {
  if (!isObject(body)) throw new HttpError(400, 'a release must be a JSON object');
  const implementation = body.implementation_version;
  if (implementation !== undefined && implementation !== null && typeof implementation !== 'string') {
    throw new HttpError(400, '"implementation_version" must be a string or null');
  }
  const signingKey = body.signing_key ?? 'release';
  if (signingKey !== 'release' && signingKey !== 'stranger') {
    throw new HttpError(400, '"signing_key" must be "release" or "stranger"');
  }
  if (body.manifest_patch !== undefined && !isObject(body.manifest_patch)) {
    throw new HttpError(400, '"manifest_patch" must be an object');
  }
  for (const key of ['announce', 'runnable']) {
    if (body[key] !== undefined && typeof body[key] !== 'boolean') throw new HttpError(400, `"${key}" must be a boolean`);
  }
  if (body.runnable !== undefined && body.client !== undefined) throw new HttpError(400, '"runnable" is for the stand-in client');
  const paddingBytes = body.padding_bytes ?? 0;
  if (!Number.isSafeInteger(paddingBytes) || paddingBytes < 0 || paddingBytes > MAX_PADDING_BYTES) {
    throw new HttpError(400, `"padding_bytes" must be an integer from 0 to ${MAX_PADDING_BYTES}`);
  }
  if (paddingBytes > 0 && body.client !== undefined) throw new HttpError(400, '"padding_bytes" is for the stand-in client');
  return {
    version: optionalString(body, 'version'),
    client: body.client === undefined ? undefined : decodeBase64(body.client, '"client"'),
    implementationVersion: implementation,
    runnable: body.runnable === true,
    paddingBytes,
    releasedAt: optionalString(body, 'released_at'),
    sourceRevision: optionalString(body, 'source_revision'),
    minimumLauncherVersion: optionalString(body, 'minimum_launcher_version'),
    origin: optionalString(body, 'origin'),
    keyId: optionalString(body, 'key_id'),
    signingKey,
    manifestPatch: body.manifest_patch,
    manifestText: optionalString(body, 'manifest_text'),
  };
}

function publishedRelease(state, version) {
  const release = state.releases.get(version);
  if (!release) throw new HttpError(404, `no release ${version}`);
  return release;
}

function releaseFile(release, name) {
  if (!release.files.has(name)) throw new HttpError(400, `a release has no file "${name}"`);
  return release.files.get(name);
}

export function registerReleaseRoutes(router, state) {
  router.get('/client-releases/:version/artifacts/:file', (ctx) => {
    const bytes = state.releases.file(ctx.params.version, ctx.params.file);
    if (!bytes) throw new HttpError(404, 'not found');
    return answer(200, bytes, { 'content-type': CONTENT_TYPES[ctx.params.file] ?? 'application/octet-stream' });
  });

  router.get('/__emulator/releases', () => jsonAnswer(200, {
    key_id: state.releases.keyId,
    releases: state.releases.list().map(describe),
  }));

  // Publishes a release and, unless "announce" is false, makes the launcher document's
  // "client" block point at it.
  router.post('/__emulator/releases', (ctx) => {
    const body = ctx.json();
    const options = publishOptions(body);
    let release;
    try {
      release = state.releases.publish(options);
    } catch (err) {
      throw new HttpError(400, err.message);
    }
    if (body.announce !== false) state.launcherDocument.client = { ...release.client };
    return jsonAnswer(200, { ...describe(release), key_id: state.releases.keyId });
  });

  router.post('/__emulator/releases/:version/announce', (ctx) => {
    const release = publishedRelease(state, ctx.params.version);
    state.launcherDocument.client = { ...release.client };
    return jsonAnswer(200, state.launcherDocument);
  });

  // {"base64": bytes} serves those bytes; {"from": version} serves that release's file
  // of the same name (a file from another release).
  router.put('/__emulator/releases/:version/files/:file', (ctx) => {
    const release = publishedRelease(state, ctx.params.version);
    releaseFile(release, ctx.params.file);
    const body = ctx.json();
    if (!isObject(body)) throw new HttpError(400, 'the replacement must be a JSON object');
    let bytes;
    if (body.base64 !== undefined) bytes = decodeBase64(body.base64, '"base64"');
    else if (typeof body.from === 'string') bytes = releaseFile(publishedRelease(state, body.from), ctx.params.file);
    else throw new HttpError(400, 'give "base64" or "from"');
    state.releases.replaceFile(release.version, ctx.params.file, Buffer.from(bytes));
    return jsonAnswer(200, { ok: true, size: bytes.length });
  });

  // {"file": name, "offset": n}: flips the lowest bit of one byte (the middle one when
  // no offset is given).
  router.post('/__emulator/releases/:version/tamper', (ctx) => {
    const release = publishedRelease(state, ctx.params.version);
    const body = ctx.json();
    if (!isObject(body) || !RELEASE_FILE_NAMES.includes(body.file)) {
      throw new HttpError(400, `"file" must be one of ${RELEASE_FILE_NAMES.join(', ')}`);
    }
    const bytes = Buffer.from(releaseFile(release, body.file));
    const offset = body.offset ?? Math.floor(bytes.length / 2);
    if (!Number.isSafeInteger(offset) || offset < 0 || offset >= bytes.length) {
      throw new HttpError(400, `"offset" must be within the file's ${bytes.length} bytes`);
    }
    bytes[offset] ^= 0x01;
    state.releases.replaceFile(release.version, body.file, bytes);
    return jsonAnswer(200, { ok: true, offset });
  });
}
