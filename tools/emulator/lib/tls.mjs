// The emulator's TLS material: a local CA and a server certificate it signs.
//
// The launcher trusts the CA file as an extra root and reaches the emulator under the
// services' host names, so the server certificate must name all of them and satisfy
// OpenSSL 3's chain checks (CA:TRUE + keyCertSign on the root, serverAuth on the leaf).
// Files are made once per state directory and reused while they still fit; anything
// missing, mismatched or near expiry is made again. Generation happens in a private
// scratch directory and finished files are renamed into place, so no file is ever
// half-written; a run interrupted between renames leaves a mismatch that the next
// start notices and repairs.

import { execFileSync } from 'node:child_process';
import { X509Certificate, createPrivateKey, randomBytes } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

export const SERVER_DNS_NAMES = [
  'api.talvo.test',
  'talvo.test',
  'accounts.spotify.talvo.test',
  'api.spotify.talvo.test',
  'localhost',
];
export const SERVER_IP_ADDRESSES = ['127.0.0.1'];

const CA_DAYS = 3650;
const SERVER_DAYS = 825;
// Material this close to expiry is replaced rather than served.
const RENEW_MARGIN_MS = 24 * 60 * 60 * 1000;

export function tlsPaths(stateDir) {
  return {
    caCert: path.join(stateDir, 'ca.crt'),
    caKey: path.join(stateDir, 'ca.key'),
    serverCert: path.join(stateDir, 'server.crt'),
    serverKey: path.join(stateDir, 'server.key'),
  };
}

// Makes sure the four files exist and fit together; returns their contents for the
// TLS server. Throws with the openssl error text when generation fails.
export function ensureTlsMaterial(stateDir) {
  fs.mkdirSync(stateDir, { recursive: true, mode: 0o700 });
  return withStateLock(stateDir, () => checkOrMake(stateDir));
}

// Several emulators may start on one state directory at once (parallel test runs).
// Without a lock two first runs would each make a CA and the renames could pair one
// run's CA with the other's server certificate.
const LOCK_WAIT_MS = 30_000;
// A lock this old belongs to a run that died while holding it.
const LOCK_STALE_MS = 60_000;

function sleepSync(ms) {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

function withStateLock(stateDir, work) {
  const lockPath = path.join(stateDir, '.tls.lock');
  const deadline = Date.now() + LOCK_WAIT_MS;
  for (;;) {
    try {
      fs.closeSync(fs.openSync(lockPath, 'wx', 0o600));
      break;
    } catch (err) {
      if (err.code !== 'EEXIST') throw err;
    }
    let age = 0;
    try {
      age = Date.now() - fs.statSync(lockPath).mtimeMs;
    } catch {
      continue;
    }
    if (age > LOCK_STALE_MS) {
      fs.rmSync(lockPath, { force: true });
    } else if (Date.now() > deadline) {
      throw new Error(`${lockPath} is held by another emulator`);
    } else {
      sleepSync(50);
    }
  }
  try {
    return work();
  } finally {
    fs.rmSync(lockPath, { force: true });
  }
}

function checkOrMake(stateDir) {
  const paths = tlsPaths(stateDir);

  let ca = loadPair(paths.caCert, paths.caKey);
  if (!ca || !usableCa(ca.cert)) {
    makeMaterial(stateDir, paths, { withCa: true });
  } else {
    const server = loadPair(paths.serverCert, paths.serverKey);
    if (!server || !usableServer(server.cert, ca.cert)) {
      makeMaterial(stateDir, paths, { withCa: false });
    }
  }

  ca = loadPair(paths.caCert, paths.caKey);
  const server = loadPair(paths.serverCert, paths.serverKey);
  if (!ca || !server || !usableServer(server.cert, ca.cert)) {
    throw new Error('generated certificates do not verify');
  }
  return { caPem: ca.certPem, certPem: server.certPem, keyPem: server.keyPem };
}

// Reads a certificate and its key; null when either is missing, unreadable or the key
// isn't the certificate's.
function loadPair(certPath, keyPath) {
  try {
    const certPem = fs.readFileSync(certPath, 'utf8');
    const keyPem = fs.readFileSync(keyPath, 'utf8');
    const cert = new X509Certificate(certPem);
    if (!cert.checkPrivateKey(createPrivateKey(keyPem))) return null;
    return { cert, certPem, keyPem };
  } catch {
    return null;
  }
}

function notExpiring(cert) {
  return Date.parse(cert.validTo) - Date.now() > RENEW_MARGIN_MS;
}

function usableCa(cert) {
  return cert.ca && notExpiring(cert) && cert.verify(cert.publicKey);
}

export function expectedSubjectAltName() {
  return [
    ...SERVER_DNS_NAMES.map((name) => `DNS:${name}`),
    ...SERVER_IP_ADDRESSES.map((ip) => `IP Address:${ip}`),
  ].join(', ');
}

function usableServer(cert, caCert) {
  return (
    !cert.ca &&
    notExpiring(cert) &&
    cert.checkIssued(caCert) &&
    cert.verify(caCert.publicKey) &&
    cert.subjectAltName === expectedSubjectAltName()
  );
}

function opensslConfig() {
  const altNames = [
    ...SERVER_DNS_NAMES.map((name) => `DNS:${name}`),
    ...SERVER_IP_ADDRESSES.map((ip) => `IP:${ip}`),
  ].join(', ');
  // A config of our own keeps the result independent of the system openssl.cnf,
  // whose default extensions would otherwise mix into the certificates.
  return [
    '[req]',
    'distinguished_name = dn',
    'prompt = no',
    '[dn]',
    'CN = Talvo Emulator',
    '[ca_ext]',
    'basicConstraints = critical, CA:TRUE',
    'keyUsage = critical, keyCertSign, cRLSign',
    'subjectKeyIdentifier = hash',
    '[server_ext]',
    'basicConstraints = critical, CA:FALSE',
    'keyUsage = critical, digitalSignature',
    'extendedKeyUsage = serverAuth',
    `subjectAltName = ${altNames}`,
    'subjectKeyIdentifier = hash',
    'authorityKeyIdentifier = keyid, issuer',
    '',
  ].join('\n');
}

const EC_KEY = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];

function openssl(args, cwd) {
  try {
    execFileSync('openssl', args, { cwd, stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (err) {
    const detail = err.stderr?.toString().trim() || err.message;
    throw new Error(`openssl ${args[0]}: ${detail}`);
  }
}

function makeMaterial(stateDir, paths, { withCa }) {
  const scratch = fs.mkdtempSync(path.join(stateDir, '.tls-'));
  try {
    fs.writeFileSync(path.join(scratch, 'openssl.cnf'), opensslConfig());
    const caCert = withCa ? path.join(scratch, 'ca.crt') : paths.caCert;
    const caKey = withCa ? path.join(scratch, 'ca.key') : paths.caKey;
    if (withCa) {
      openssl(['req', '-x509', '-config', 'openssl.cnf', '-extensions', 'ca_ext', ...EC_KEY,
        '-keyout', caKey, '-out', caCert, '-days', String(CA_DAYS), '-sha256',
        '-subj', '/O=Talvo Emulator/CN=Talvo Emulator Local CA'], scratch);
    }
    openssl(['req', '-new', '-config', 'openssl.cnf', ...EC_KEY,
      '-keyout', 'server.key', '-out', 'server.csr', '-subj', `/CN=${SERVER_DNS_NAMES[0]}`], scratch);
    openssl(['x509', '-req', '-in', 'server.csr', '-CA', caCert, '-CAkey', caKey,
      '-set_serial', `0x${randomBytes(16).toString('hex')}`, '-days', String(SERVER_DAYS), '-sha256',
      '-extfile', 'openssl.cnf', '-extensions', 'server_ext', '-out', 'server.crt'], scratch);

    const place = (name, target, mode) => {
      const source = path.join(scratch, name);
      fs.chmodSync(source, mode);
      fs.renameSync(source, target);
    };
    if (withCa) {
      place('ca.key', paths.caKey, 0o600);
      place('ca.crt', paths.caCert, 0o644);
    }
    place('server.key', paths.serverKey, 0o600);
    place('server.crt', paths.serverCert, 0o644);
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}
