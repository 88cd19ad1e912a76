// The development package made by the build's `deb` target (the CTest
// fixture makes it first): its control fields and file list, lintian, the
// desktop entry and metainfo validators, the maintainer script that makes
// the launcher the handler of talvo: links, the payload it carries, and the
// refusals of the package script when its inputs are wrong.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { cp, mkdir, mkdtemp, readFile, readlink, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { after, before, describe, it } from 'node:test';

import { buildDir } from '../support/launcher-tools.mjs';

const run = promisify(execFile);
const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const debFile = process.env.TALVO_DEB_FILE;
const lib = 'usr/lib/talvo-launcher';
const BUNDLE = ['Talvo.jar', 'Talvo.jar.ed25519', 'Talvo.jar.release.json', 'Talvo.jar.release.json.ed25519'];

async function scratch(t) {
  const dir = await mkdtemp(path.join(tmpdir(), 'talvo-package-test-'));
  t.after(() => rm(dir, { recursive: true, force: true }));
  return dir;
}

// The package's files: path → { mode, owner, link } from dpkg-deb's listing.
async function listing() {
  const { stdout } = await run('dpkg-deb', ['--contents', debFile], { maxBuffer: 16 * 1024 * 1024 });
  const entries = new Map();
  for (const line of stdout.split('\n').filter(Boolean)) {
    const match = /^(\S+) (\S+)\s+\d+ \S+ \S+ \.\/(.*?)(?: -> (.*))?$/.exec(line);
    assert.ok(match, `unexpected listing line: ${line}`);
    entries.set(match[3].replace(/\/$/, ''), { mode: match[1], owner: match[2], link: match[4] ?? null });
  }
  return entries;
}

describe('the development Debian package', () => {
  before(() => assert.ok(debFile, 'TALVO_DEB_FILE names the package the build made'));

  it('has the control fields of the launcher, with shared-library and tool dependencies', async () => {
    const { stdout } = await run('dpkg-deb', ['--field', debFile]);
    const fields = Object.fromEntries(stdout.split('\n').filter((line) => /^[A-Z][\w-]*: /.test(line))
      .map((line) => [line.slice(0, line.indexOf(':')), line.slice(line.indexOf(':') + 2)]));
    assert.equal(fields.Package, 'talvo-launcher');
    assert.equal(fields.Version, '3.10');
    assert.equal(fields.Architecture, (await run('dpkg', ['--print-architecture'])).stdout.trim());
    assert.equal(fields.Section, 'games');
    assert.match(fields.Maintainer, /^.+ <[^@\s]+@[^@\s]+>$/);
    assert.match(fields['Installed-Size'], /^\d+$/);
    assert.match(fields.Description, /\(development build\)$/);
    const depends = fields.Depends.split(', ').map((entry) => entry.split(' ')[0]);
    // From dpkg-shlibdeps: the launcher's toolkit and web view, and the C
    // library every program of the runtime needs; then the two tools.
    for (const name of ['libc6', 'libgtk-3-0', 'libwebkit2gtk-4.1-0', 'libcurl4', 'libzip4', 'zlib1g']) {
      assert.ok(depends.includes(name), `Depends lacks ${name}: ${fields.Depends}`);
    }
    assert.deepEqual(depends.slice(-2), ['libsecret-tools', 'xdg-utils']);
  });

  it('holds the launcher, its payload and the desktop files, and nothing of development', async () => {
    const entries = await listing();
    const files = [...entries.keys()].filter((name) => !entries.get(name).mode.startsWith('d'));
    const outsideRuntime = files.filter((name) => !name.startsWith(`${lib}/payload/jre/`)).sort();
    assert.deepEqual(outsideRuntime, [
      'usr/bin/talvo-launcher',
      `${lib}/payload/client/Talvo.jar`,
      `${lib}/payload/client/Talvo.jar.ed25519`,
      `${lib}/payload/client/Talvo.jar.release.json`,
      `${lib}/payload/client/Talvo.jar.release.json.ed25519`,
      `${lib}/talvo-launcher`,
      'usr/share/applications/talvo-launcher.desktop',
      'usr/share/doc/talvo-launcher/changelog.gz',
      'usr/share/doc/talvo-launcher/copyright',
      'usr/share/icons/hicolor/512x512/apps/talvo.png',
      'usr/share/lintian/overrides/talvo-launcher',
      'usr/share/man/man1/talvo-launcher.1.gz',
      'usr/share/metainfo/talvo-launcher.metainfo.xml',
    ]);
    // The runtime is complete the way the launcher judges it.
    assert.ok(entries.has(`${lib}/payload/jre/bin/java`));
    assert.ok(entries.has(`${lib}/payload/jre/lib/jvm.cfg`));
    assert.equal(entries.get('usr/bin/talvo-launcher').link, '../lib/talvo-launcher/talvo-launcher');
    assert.equal(entries.get(`${lib}/talvo-launcher`).mode, '-rwxr-xr-x');
    assert.equal(entries.get(`${lib}/payload/jre/bin/java`).mode, '-rwxr-xr-x');
    for (const name of BUNDLE) assert.equal(entries.get(`${lib}/payload/client/${name}`).mode, '-rw-r--r--');
    for (const [name, entry] of entries) assert.equal(entry.owner, 'root/root', name);
    assert.deepEqual(files.filter((name) => /emulator|private-key|\.pem$|talvo-invoke|bundle-check/i.test(name)), []);
  });

  it('passes lintian without a warning', async () => {
    const outcome = await run('lintian', ['--fail-on', 'error,warning', debFile],
      { maxBuffer: 16 * 1024 * 1024, timeout: 240000 }).then((done) => ({ ...done, code: 0 }), (failure) => failure);
    assert.deepEqual(outcome.stdout.split('\n').filter((line) => /^[EW]: /.test(line)), []);
    assert.equal(outcome.code, 0, outcome.stderr);
  });

  it('unpacked: valid desktop entry and metainfo, a verified client and a runnable runtime', async (t) => {
    const root = await scratch(t);
    await run('dpkg-deb', ['-x', debFile, root]);
    const entry = path.join(root, 'usr/share/applications/talvo-launcher.desktop');
    await run('desktop-file-validate', [entry]);
    const text = await readFile(entry, 'utf8');
    assert.match(text, /^MimeType=x-scheme-handler\/talvo;$/m);
    assert.match(text, /^Exec=talvo-launcher %u$/m);
    assert.match(text, /^Icon=talvo$/m);
    await run('appstreamcli', ['validate', '--no-net', path.join(root, 'usr/share/metainfo/talvo-launcher.metainfo.xml')]);
    assert.equal(await readlink(path.join(root, 'usr/bin/talvo-launcher')), '../lib/talvo-launcher/talvo-launcher');

    const { stdout: version } = await run(path.join(buildDir, 'tools', 'talvo-bundle-check'),
      [path.join(root, lib, 'payload', 'client')]);
    assert.equal(version.trim(), '1.0.0.1');
    const { stderr: javaVersion } = await run(path.join(root, lib, 'payload/jre/bin/java'), ['-version']);
    assert.match(javaVersion, /version "\d+/);
  });

  it('is the talvo: handler for a test user, and its maintainer scripts keep the desktop cache right', async (t) => {
    const dir = await scratch(t);
    const root = path.join(dir, 'root');
    const control = path.join(dir, 'control');
    await run('dpkg-deb', ['-x', debFile, root]);
    await run('dpkg-deb', ['-e', debFile, control]);
    // A test user of its own: private home, data and configuration
    // directories; the unpacked package stands for the system's data.
    const env = {
      PATH: process.env.PATH,
      HOME: path.join(dir, 'home'),
      XDG_DATA_HOME: path.join(dir, 'home', 'data'),
      XDG_CONFIG_HOME: path.join(dir, 'home', 'config'),
      XDG_CONFIG_DIRS: path.join(dir, 'etc-xdg'),
      DISPLAY: ':4242',
    };
    await mkdir(env.HOME);
    await mkdir(path.join(dir, 'empty'));
    const query = async (dataDirs) => (await run('xdg-mime', ['query', 'default', 'x-scheme-handler/talvo'],
      { env: { ...env, XDG_DATA_DIRS: dataDirs } })).stdout.trim();
    assert.equal(await query(path.join(dir, 'empty')), '');
    assert.equal(await query(path.join(root, 'usr', 'share')), 'talvo-launcher.desktop');

    const applications = path.join(root, 'usr', 'share', 'applications');
    const cache = () => readFile(path.join(applications, 'mimeinfo.cache'), 'utf8');
    await run(path.join(control, 'postinst'), ['configure'], { env: { ...env, DPKG_ROOT: root } });
    assert.match(await cache(), /^x-scheme-handler\/talvo=talvo-launcher\.desktop;$/m);
    // dpkg removes the entry, then runs postrm.
    await rm(path.join(applications, 'talvo-launcher.desktop'));
    await run(path.join(control, 'postrm'), ['remove'], { env: { ...env, DPKG_ROOT: root } });
    assert.doesNotMatch(await cache(), /talvo/);
  });
});

// The package script on its own, with inputs a package must not be made from.
describe('the package script', () => {
  const script = path.join(repoRoot, 'packaging', 'linux', 'build-deb.sh');
  let unpacked = '';

  before(async () => {
    unpacked = await mkdtemp(path.join(tmpdir(), 'talvo-package-inputs-'));
    await run('dpkg-deb', ['-x', debFile, unpacked]);
  });
  after(() => rm(unpacked, { recursive: true, force: true }));

  // Runs the script on good inputs taken from the unpacked package, with
  // `change` applied to copies first. Resolves with its error output and
  // whether it wrote the package.
  async function attempt(t, profile, change) {
    const dir = await scratch(t);
    const client = path.join(dir, 'client');
    const jre = path.join(dir, 'jre');
    await cp(path.join(unpacked, lib, 'payload', 'client'), client, { recursive: true });
    await mkdir(path.join(jre, 'bin'), { recursive: true });
    await mkdir(path.join(jre, 'lib'));
    await writeFile(path.join(jre, 'bin', 'java'), '');
    await writeFile(path.join(jre, 'lib', 'jvm.cfg'), '');
    const args = {
      profile, version: '3.10', maintainer: 'Talvo <launcher@talvo.gg>',
      launcher: path.join(unpacked, lib, 'talvo-launcher'),
      'bundle-check': path.join(buildDir, 'tools', 'talvo-bundle-check'),
      jre, client, icon: path.join(unpacked, 'usr/share/icons/hicolor/512x512/apps/talvo.png'),
      'release-key-id': 'talvo-release-20261216-0123456789ab', 'runtime-sha256': 'a'.repeat(64),
      work: path.join(dir, 'work'), out: path.join(dir, 'out.deb'),
    };
    await change({ args, client, jre });
    const words = Object.entries(args).map(([key, value]) => `--${key}=${value}`);
    const stderr = await run(script, words).then(() => '', (failure) => failure.stderr);
    const written = await readFile(args.out).then(() => true, () => false);
    return { stderr, written };
  }

  const refusals = [
    ['a release without the release key', 'release', ({ args }) => { args['release-key-id'] = ''; },
      /a release package needs the release key/],
    ['a release without the runtime digest', 'release', ({ args }) => { args['runtime-sha256'] = ''; },
      /a release package needs the runtime digest/],
    ['an incomplete runtime', 'development', ({ jre }) => rm(path.join(jre, 'lib', 'jvm.cfg')),
      /the runtime in .* is incomplete/],
    ['a key file beside the client bundle', 'development',
      ({ client }) => writeFile(path.join(client, 'private-key.pem'), 'secret'),
      /holds more than the four bundle files: private-key\.pem/],
    ['a client whose bytes differ from what was signed', 'development',
      async ({ client }) => writeFile(path.join(client, 'Talvo.jar'),
        Buffer.concat([await readFile(path.join(client, 'Talvo.jar')), Buffer.from('x')])),
      /does not verify with this build's release key/],
    ['a client bundle without its manifest signature', 'development',
      ({ client }) => rm(path.join(client, 'Talvo.jar.release.json.ed25519')),
      /does not verify with this build's release key/],
  ];
  for (const [what, profile, change, expected] of refusals) {
    it(`refuses ${what}`, async (t) => {
      const { stderr, written } = await attempt(t, profile, change);
      assert.match(stderr, expected);
      assert.equal(written, false, 'no package is written');
    });
  }

  it('makes a package from the same inputs unchanged, in either profile', async (t) => {
    for (const profile of ['development', 'release']) {
      const { stderr, written } = await attempt(t, profile, () => {});
      assert.equal(stderr, '');
      assert.equal(written, true, `${profile}: a package is written`);
    }
  });
});

// The release profile through the one documented command: without the
// release key, the runtime digest or the client bundle it refuses before
// anything is compiled, and names what is missing.
describe('scripts/package --release', () => {
  it('refuses without the release key, the runtime digest and the client bundle', async (t) => {
    const build = await scratch(t);
    const attempt = (settings) => run(path.join(repoRoot, 'scripts', 'package'), ['--release', '--build-dir', build, ...settings],
      { timeout: 240000 }).then(() => assert.fail('a release package was made'), (failure) => `${failure.stdout}${failure.stderr}`);
    const needs = (output) => /^package: a release package needs (.*)$/m.exec(output)?.[1] ?? output;

    assert.equal(needs(await attempt([])), 'the release key (TALVO_RELEASE_KEY_ID, TALVO_RELEASE_PUBLIC_KEY); '
      + 'the runtime digest (TALVO_JRE_SHA256_LINUX_X64); a signed client bundle (TALVO_PACKAGE_CLIENT_DIR)');
    assert.equal(needs(await attempt(['-DTALVO_RELEASE_KEY_ID=talvo-release-20261216-0123456789ab',
      `-DTALVO_RELEASE_PUBLIC_KEY=${Buffer.alloc(32, 7).toString('base64')}`, `-DTALVO_PACKAGE_CLIENT_DIR=${build}`])),
    'the runtime digest (TALVO_JRE_SHA256_LINUX_X64)');
    // Refused before the launcher was compiled.
    await assert.rejects(readFile(path.join(build, 'app', 'talvo-launcher')));
  });
});
