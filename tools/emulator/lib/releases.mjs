// Signed client releases the emulated services publish, made by the release signer
// (tools/release-signer) with the emulator's release key.
//
// The key lives in the state directory ("release-key", made on first use, like the TLS
// material); a development build of the launcher trusts the same key, so the
// emulator's releases verify there. Without a state directory (tests of the state
// alone) the key is made for the process only. A second, "stranger" key signs releases
// that must not verify.
//
// Files are kept per version and served from the immutable release URLs; publishing a
// version again replaces it (a republished version is one of the attacks the launcher
// must refuse).

import path from 'node:path';

import { generateReleaseKey, ensureReleaseKey } from '../../release-signer/lib/keys.mjs';
import { FILES, buildRelease } from '../../release-signer/lib/release.mjs';
import { makeClientArchive, makeStandInClient } from './client-archive.mjs';

export const DEFAULT_RELEASE_VERSION = '1.0.0.1';
export const RELEASE_FILE_NAMES = Object.values(FILES);
// Fixed, so the default release has the same bytes after every reset and restart.
const DEFAULT_RELEASED_AT = '2025-01-01T00:00:00Z';

export class ReleaseStore {
  #key;
  #stranger = null;
  #releases = new Map();

  constructor({ stateDir } = {}) {
    this.#key = stateDir ? ensureReleaseKey(path.join(stateDir, 'release-key')) : generateReleaseKey();
  }

  get keyId() { return this.#key.keyId; }

  // Forgets every release and publishes the default one, whose client is the runnable
  // stand-in game client; returns its client block.
  reset() {
    this.#releases.clear();
    return this.publish({ version: DEFAULT_RELEASE_VERSION, runnable: true }).client;
  }

  // options (all but version optional):
  //   version, client (Buffer; default a stand-in archive: the placeholder, or the
  //   runnable stand-in game client with runnable true), implementationVersion (for
  //   the stand-in; null leaves the line out), paddingBytes (for the stand-in: that
  //   many more bytes), releasedAt, sourceRevision,
  //   minimumLauncherVersion, origin, keyId, signingKey ("release" or "stranger"),
  //   manifestPatch, manifestText (see the signer's buildRelease).
  // Throws with a one-line reason for options the signer refuses.
  publish(options) {
    const implementationVersion = options.implementationVersion === undefined
      ? options.version : options.implementationVersion;
    const key = options.signingKey === 'stranger' ? this.#strangerKey() : this.#key;
    const release = buildRelease({
      client: options.client ?? (options.runnable ? makeStandInClient : makeClientArchive)(implementationVersion,
        { paddingBytes: options.paddingBytes }),
      version: options.version,
      key,
      keyId: options.keyId ?? this.#key.keyId,
      releasedAt: options.releasedAt ?? DEFAULT_RELEASED_AT,
      sourceRevision: options.sourceRevision,
      minimumLauncherVersion: options.minimumLauncherVersion,
      origin: options.origin,
      manifestPatch: options.manifestPatch,
      manifestText: options.manifestText,
    });
    const record = { version: release.version, client: release.client, files: new Map(Object.entries(release.files)) };
    this.#releases.set(record.version, record);
    return record;
  }

  get(version) { return this.#releases.get(version); }

  file(version, name) { return this.#releases.get(version)?.files.get(name); }

  // Serves other bytes for one file of a published release (the signed metadata stays).
  replaceFile(version, name, bytes) {
    const release = this.#releases.get(version);
    if (!release || !release.files.has(name)) return false;
    release.files.set(name, bytes);
    return true;
  }

  list() { return [...this.#releases.values()]; }

  #strangerKey() {
    this.#stranger ??= generateReleaseKey();
    return this.#stranger;
  }
}
