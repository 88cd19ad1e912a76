// The emulated cache builds: the raw artwork imported for the next build (begin,
// batches, finish or abort), and build jobs that move through their phases on a
// progress clock and end as a verified ZIP (the imported artwork plus a generated
// cache file), served as a stream with its digest in "X-Talvo-SHA256".
// Tests tune the clock, the generated size and a failing import batch through
// the control route (routes/repack.mjs).

import { createHash } from 'node:crypto';

import { HttpError } from './answer.mjs';
import { randomHex } from './identity.mjs';
import { measureEntries, zipPieces } from './stored-zip.mjs';

export const PHASES = ['Packing the raw cache', 'Rendering named sprites', 'Indexing sprite groups', 'Verifying the build'];
const PIECE = 64 * 1024;

export const DEFAULT_REPACK_SETTINGS = Object.freeze({
  stepMs: 1000,         // how long each phase takes; 0 finishes a build at once
  cacheBytes: 256 * 1024,  // size of the generated cache file inside the ZIP
  failBatch: 0,         // the n-th "import-files" of a session fails (0: none)
  failBuild: false,     // builds end failed instead of complete
});

// Deterministic filler bytes for the generated cache file: the same for the same size.
function* fillerPieces(size) {
  const block = Buffer.alloc(PIECE);
  for (let i = 0; i < PIECE; i += 1) block[i] = (i * 31 + 7) & 0xff;
  for (let sent = 0; sent < size; sent += PIECE) yield block.subarray(0, Math.min(PIECE, size - sent));
}

export class RepackState {
  constructor() {
    this.settings = { ...DEFAULT_REPACK_SETTINGS };
    this.raw = new Map();       // path -> Buffer: the committed raw artwork
    this.sessions = new Map();  // id -> { files: Map, batches }
    this.jobs = [];             // newest first
    this.now = () => Date.now();
  }

  configure(changes) {
    for (const [key, value] of Object.entries(changes ?? {})) {
      if (!(key in DEFAULT_REPACK_SETTINGS)) throw new HttpError(400, `unknown repack setting: ${key}`);
      if (typeof value !== typeof DEFAULT_REPACK_SETTINGS[key]) throw new HttpError(400, `bad repack setting: ${key}`);
      this.settings[key] = value;
    }
    return this.settings;
  }

  rawSummary() {
    let bytes = 0;
    for (const data of this.raw.values()) bytes += data.length;
    return { files: this.raw.size, bytes };
  }

  clearRaw() {
    const cleared = this.raw.size;
    this.raw.clear();
    return { cleared };
  }

  beginImport() {
    const id = randomHex(16);
    this.sessions.set(id, { files: new Map(), batches: 0 });
    return { id };
  }

  session(id) {
    const session = typeof id === 'string' ? this.sessions.get(id) : undefined;
    if (!session) throw new HttpError(404, 'unknown raw import session');
    return session;
  }

  importFiles(body) {
    const session = this.session(body.id);
    session.batches += 1;
    if (this.settings.failBatch === session.batches) {
      throw new HttpError(500, `raw import batch ${session.batches} was rejected`);
    }
    if (!Array.isArray(body.files) || body.files.length === 0 || body.files.length > 500) {
      throw new HttpError(400, 'a batch holds 1 to 500 files');
    }
    for (const file of body.files) {
      if (typeof file?.path !== 'string' || typeof file?.data !== 'string' || file.path.startsWith('/')
          || file.path.split('/').some((part) => part === '' || part === '.' || part === '..')) {
        throw new HttpError(400, 'invalid raw sprite file');
      }
      session.files.set(file.path, Buffer.from(file.data, 'base64'));
    }
    return { id: body.id, received: session.files.size };
  }

  finishImport(body) {
    const session = this.session(body.id);
    if (body.files !== session.files.size) {
      throw new HttpError(409, `raw import expected ${body.files} files, received ${session.files.size}`);
    }
    for (const [path, data] of session.files) this.raw.set(path, data);
    this.sessions.delete(body.id);
    return { id: body.id, files: session.files.size, ...{ raw_import: this.rawSummary() } };
  }

  abortImport(id) {
    this.session(id);
    this.sessions.delete(id);
    return { aborted: true };
  }

  start() {
    const job = {
      id: randomHex(16),
      startedAt: this.now(),
      stepMs: this.settings.stepMs,
      fail: this.settings.failBuild,
      raw: new Map(this.raw),
      cacheBytes: this.settings.cacheBytes,
      archive: null,
    };
    this.jobs.unshift(job);
    return this.view(job);
  }

  find(id) {
    const job = this.jobs.find((j) => j.id === id);
    if (!job) throw new HttpError(404, 'unknown cache build');
    return job;
  }

  remove(id) {
    this.find(id);
    this.jobs = this.jobs.filter((j) => j.id !== id);
    return { deleted: true };
  }

  list() {
    return { raw_import: this.rawSummary(), jobs: this.jobs.map((job) => this.view(job)) };
  }

  // Where the clock has taken a job: queued for half a step, then one step a phase.
  view(job) {
    const elapsed = this.now() - job.startedAt;
    const step = job.stepMs;
    const base = { id: job.id, total: PHASES.length };
    if (step > 0 && elapsed < step / 2) return { ...base, status: 'queued', phase: 'Waiting for a builder', done: 0, verified: false };
    const done = step > 0 ? Math.min(PHASES.length, Math.floor((elapsed - step / 2) / step)) : PHASES.length;
    if (done < PHASES.length) return { ...base, status: 'running', phase: PHASES[done], done, verified: false };
    if (job.fail) {
      return { ...base, status: 'failed', phase: 'Failed', done, verified: false,
        error: 'sprite group 4_1_2 has a frame without pixels' };
    }
    const archive = this.archive(job);
    return { ...base, status: 'complete', phase: 'Complete', done, verified: true, sha256: archive.sha256,
      bytes: archive.bytes, numeric_files: 1, named_files: job.raw.size, groups: archive.groups };
  }

  entries(job) {
    const raw = [...job.raw.keys()].sort().map((path) => ({ name: `sprites/raw/${path}`,
      pieces: function* pieces() { yield job.raw.get(path); } }));
    return [{ name: 'cache/main_file_cache.dat', pieces: () => fillerPieces(job.cacheBytes) }, ...raw];
  }

  // Measured once, when a job first shows complete: size and digest of the ZIP.
  archive(job) {
    if (!job.archive) {
      const measured = measureEntries(this.entries(job));
      const hash = createHash('sha256');
      let bytes = 0;
      for (const piece of zipPieces(measured)) {
        hash.update(piece);
        bytes += piece.length;
      }
      const groups = new Set([...job.raw.keys()].map((p) => /(?:^|\/)([45]_\d+_\d+)/.exec(p)?.[1]).filter(Boolean)).size;
      job.archive = { measured, bytes, sha256: hash.digest('hex'), groups };
    }
    return job.archive;
  }

  // The finished ZIP as pieces, or a refusal while it is not complete.
  download(id) {
    const job = this.find(id);
    if (this.view(job).status !== 'complete') throw new HttpError(409, 'the cache build is not complete');
    const archive = this.archive(job);
    return { bytes: archive.bytes, sha256: archive.sha256, pieces: () => zipPieces(archive.measured) };
  }
}
