// Turns a client archive, a version and the release key into the four files of a signed
// release, and the launcher document's "client" block that announces it.
//
//   Talvo.jar                        the client, unchanged
//   Talvo.jar.ed25519                Ed25519 over "talvo-desktop-artifact\0" + the artifact
//                                    payload: the canonical JSON of {filename, product,
//                                    sha256, size, source_revision, version}
//   Talvo.jar.release.json           the manifest, canonical JSON
//   Talvo.jar.release.json.ed25519   Ed25519 over "talvo-desktop-manifest\0" + the manifest
//
// Every file is served from its immutable URL:
//   <origin>/client-releases/<version>/artifacts/<file name>

import { createHash, sign } from 'node:crypto';

import { canonicalJson } from './canonical-json.mjs';

export const FILES = {
  client: 'Talvo.jar',
  artifactSignature: 'Talvo.jar.ed25519',
  manifest: 'Talvo.jar.release.json',
  manifestSignature: 'Talvo.jar.release.json.ed25519',
};
export const MANIFEST_PREFIX = Buffer.from('talvo-desktop-manifest\0', 'latin1');
export const ARTIFACT_PREFIX = Buffer.from('talvo-desktop-artifact\0', 'latin1');
export const DEFAULT_ORIGIN = 'https://api.talvo.test';
export const MINIMUM_LAUNCHER_VERSION = '3.10';

const VERSION_PATTERN = /^[0-9]+(?:\.[0-9]+){3}$/;
const REVISION_PATTERN = /^[a-f0-9]{40}$/;
const SHA256_PATTERN = /^[a-f0-9]{64}$/;
const PROTECTION_DIGESTS = ['configuration_sha256', 'report_sha256', 'mapping_sha256', 'raw_sha256'];

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

export function releaseUrl(origin, version, file) {
  return `${origin}/client-releases/${version}/artifacts/${file}`;
}

// Plain Ed25519 (no pre-hashing, no context) over the domain prefix and the message.
export function signWithPrefix(privateKey, prefix, message) {
  return sign(null, Buffer.concat([prefix, Buffer.from(message)]), privateKey);
}

export function artifactPayload({ sha256: digest, size, sourceRevision, version }) {
  return canonicalJson({
    filename: FILES.client, product: 'Talvo', sha256: digest, size, source_revision: sourceRevision, version,
  });
}

// The obfuscator's evidence. Without the real digests (a development release) each one
// is a stand-in derived from the client, so none equals the protected client's digest.
function protectionBlock(clientDigest, given) {
  const digests = {};
  for (const name of PROTECTION_DIGESTS) {
    digests[name] = given?.[name] ?? sha256(`development ${name} of ${clientDigest}`);
    if (!SHA256_PATTERN.test(digests[name])) throw new Error(`protection ${name} is not a SHA-256: ${digests[name]}`);
  }
  return {
    provider: 'ProGuard',
    tool_version: '7.9.1',
    ...digests,
    protected_sha256: clientDigest,
    class_names_obfuscated: true,
    member_names_obfuscated: true,
    shrinking_enabled: false,
    optimization_enabled: false,
    debug_metadata_removed: true,
    method_parameters_removed: true,
  };
}

// Merges `patch` into `target` member by member (objects recursively); undefined
// removes a member.
function merge(target, patch) {
  for (const [k, v] of Object.entries(patch ?? {})) {
    if (v === undefined) delete target[k];
    else if (v !== null && typeof v === 'object' && !Array.isArray(v) && typeof target[k] === 'object') merge(target[k], v);
    else target[k] = v;
  }
  return target;
}

// options:
//   client                  Buffer, the client archive (required)
//   version                 "a.b.c.d" (required)
//   key                     { keyId, privateKey } from keys.mjs (required)
//   sourceRevision          40 lower-case hex digits; default derived from the client
//   releasedAt              RFC 3339 date-time; default now
//   minimumLauncherVersion  default "3.10"
//   origin                  https origin serving the files; default https://api.talvo.test
//   protection              the real ProGuard digests {configuration_sha256, report_sha256,
//                           mapping_sha256, raw_sha256}; default development stand-ins
// For tests of the verifier, which must see bad releases:
//   keyId                   the key id the manifest names (default key.keyId)
//   manifestPatch           merged into the manifest before it is written
//   manifestText            string or (canonicalText, manifest) => string: the manifest
//                           bytes to sign instead of the canonical text
// Returns { version, files: { name: Buffer }, client: the launcher document's block,
// manifest: the manifest object }.
export function buildRelease(options) {
  const { client, version, key } = options;
  if (!Buffer.isBuffer(client) || client.length === 0) throw new Error('the client archive is empty');
  if (!VERSION_PATTERN.test(version ?? '')) throw new Error(`version must have four numeric parts: ${version}`);
  if (!key?.privateKey) throw new Error('a release needs a signing key');
  const origin = options.origin ?? DEFAULT_ORIGIN;
  const digest = sha256(client);
  const sourceRevision = options.sourceRevision ?? sha256(`source of ${digest}`).slice(0, 40);
  if (!REVISION_PATTERN.test(sourceRevision)) throw new Error(`source revision must be 40 hex digits: ${sourceRevision}`);

  const artifactSignature = signWithPrefix(key.privateKey, ARTIFACT_PREFIX,
    artifactPayload({ sha256: digest, size: client.length, sourceRevision, version }));
  const manifest = merge({
    schema: 2,
    product: 'Talvo',
    release_id: `talvo-client-${version}-${digest.slice(0, 16)}`,
    version,
    artifact: {
      filename: FILES.client,
      url: releaseUrl(origin, version, FILES.client),
      size: client.length,
      sha256: digest,
      signature: FILES.artifactSignature,
      signature_url: releaseUrl(origin, version, FILES.artifactSignature),
      signature_sha256: sha256(artifactSignature),
    },
    source_revision: sourceRevision,
    released_at: options.releasedAt ?? new Date().toISOString(),
    key_id: options.keyId ?? key.keyId,
    minimum_launcher_version: options.minimumLauncherVersion ?? MINIMUM_LAUNCHER_VERSION,
    protection: protectionBlock(digest, options.protection),
  }, options.manifestPatch);

  const canonical = canonicalJson(manifest);
  const text = typeof options.manifestText === 'function' ? options.manifestText(canonical, manifest)
    : options.manifestText ?? canonical;
  const manifestBytes = Buffer.from(text, 'utf8');
  return {
    version,
    manifest,
    files: {
      [FILES.client]: client,
      [FILES.artifactSignature]: artifactSignature,
      [FILES.manifest]: manifestBytes,
      [FILES.manifestSignature]: signWithPrefix(key.privateKey, MANIFEST_PREFIX, manifestBytes),
    },
    client: {
      version,
      url: releaseUrl(origin, version, FILES.client),
      sha256: digest,
      size: client.length,
      manifest_url: releaseUrl(origin, version, FILES.manifest),
      manifest_signature_url: releaseUrl(origin, version, FILES.manifestSignature),
    },
  };
}
