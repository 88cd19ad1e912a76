// Release signing keys: an Ed25519 key pair kept in a directory of three files.
//
//   key-id           "talvo-release-" + the UTC date (yyyymmdd) + "-" + the first 12 hex
//                    digits of the public key's SHA-256; 35 characters
//   public-key       the 32-byte public key in standard base64, as the launcher's build
//                    setting takes it
//   private-key.pem  the private key, PKCS#8 PEM, readable by its owner only
//
// A directory is made whole or not at all: the files are written into a scratch
// directory that is then renamed into place, so two generators racing on one directory
// end up sharing the first one's key.

import { createHash, createPrivateKey, createPublicKey, generateKeyPairSync } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

export const KEY_FILES = { keyId: 'key-id', publicKey: 'public-key', privateKey: 'private-key.pem' };
const KEY_ID_PATTERN = /^talvo-release-[a-z0-9][a-z0-9-]{2,62}$/;

// The 32 raw bytes of an Ed25519 public key object.
export function rawPublicKey(publicKey) {
  return Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
}

export function keyIdFor(publicKey, date = new Date()) {
  const day = date.toISOString().slice(0, 10).replaceAll('-', '');
  const fingerprint = createHash('sha256').update(rawPublicKey(publicKey)).digest('hex').slice(0, 12);
  return `talvo-release-${day}-${fingerprint}`;
}

// A fresh key pair: { keyId, publicKey, privateKey, publicKeyBase64 } with node KeyObjects.
export function generateReleaseKey(date = new Date()) {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  return describe(keyIdFor(publicKey, date), privateKey);
}

function describe(keyId, privateKey) {
  const publicKey = createPublicKey(privateKey);
  return { keyId, privateKey, publicKey, publicKeyBase64: rawPublicKey(publicKey).toString('base64') };
}

// Reads a key directory; throws when a file is missing or the files disagree.
export function loadReleaseKey(dir) {
  const read = (name) => fs.readFileSync(path.join(dir, name), 'utf8').trim();
  const keyId = read(KEY_FILES.keyId);
  const privateKey = createPrivateKey(read(KEY_FILES.privateKey));
  if (privateKey.asymmetricKeyType !== 'ed25519') throw new Error(`${dir}: the private key is not Ed25519`);
  const key = describe(keyId, privateKey);
  if (!KEY_ID_PATTERN.test(keyId)) throw new Error(`${dir}: malformed key id ${keyId}`);
  if (read(KEY_FILES.publicKey) !== key.publicKeyBase64) {
    throw new Error(`${dir}: the public key does not belong to the private key`);
  }
  return key;
}

function writeReleaseKey(dir, key) {
  fs.writeFileSync(path.join(dir, KEY_FILES.keyId), `${key.keyId}\n`);
  fs.writeFileSync(path.join(dir, KEY_FILES.publicKey), `${key.publicKeyBase64}\n`);
  fs.writeFileSync(path.join(dir, KEY_FILES.privateKey),
    key.privateKey.export({ format: 'pem', type: 'pkcs8' }), { mode: 0o600 });
}

// The key in `dir`, made first when the directory does not exist. An existing but
// broken directory is an error, never silently replaced: a key that others already
// trust must not change behind their back.
export function ensureReleaseKey(dir) {
  if (fs.existsSync(dir)) return loadReleaseKey(dir);
  fs.mkdirSync(path.dirname(dir), { recursive: true });
  const scratch = fs.mkdtempSync(`${dir}.tmp-`);
  try {
    writeReleaseKey(scratch, generateReleaseKey());
    try {
      fs.renameSync(scratch, dir);
    } catch (err) {
      // Another generator got there first; its key is the one to use.
      if (err.code !== 'ENOTEMPTY' && err.code !== 'EEXIST') throw err;
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  return loadReleaseKey(dir);
}
