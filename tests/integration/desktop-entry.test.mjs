// The desktop entry that makes "talvo:" links start the launcher: the install
// script writes a valid entry and registers it for x-scheme-handler/talvo,
// and a link opened with the desktop's own xdg-open reaches the running
// launcher, which signs in with it.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdir, readFile, symlink } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { beforeEach, describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { invokeBinary, launcherBinary, makeHome } from '../support/launcher-tools.mjs';

const run = promisify(execFile);
const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const script = path.join(repoRoot, 'scripts', 'install-desktop-entry');
const template = path.join(repoRoot, 'packaging', 'linux', 'talvo-launcher.desktop');

// A desktop session of nobody in particular: xdg-open then uses its generic
// way, the desktop entry registered for the link's scheme.
function desktopEnv(home) {
  const env = { ...process.env, HOME: home, DISPLAY: ':4242' };
  for (const name of ['XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CURRENT_DESKTOP', 'DESKTOP_SESSION',
    'GNOME_DESKTOP_SESSION_ID', 'KDE_FULL_SESSION', 'WAYLAND_DISPLAY', 'BROWSER']) delete env[name];
  return env;
}

const entryPath = (home) => path.join(home, '.local', 'share', 'applications', 'talvo-launcher.desktop');

describe('desktop entry for talvo: links', () => {
  beforeEach(() => emulatorControl('POST', 'reset'));

  it('the packaged entry is valid and handles talvo: links with the link as one argument', async () => {
    await run('desktop-file-validate', [template]);
    const text = await readFile(template, 'utf8');
    assert.match(text, /^MimeType=x-scheme-handler\/talvo;$/m);
    assert.match(text, /^Exec=talvo-launcher %u$/m);
  });

  it('installs for the user, registers the scheme and uninstalls', async (t) => {
    const home = await makeHome(t);
    const env = desktopEnv(home);
    await run(script, [], { env });
    const entry = await readFile(entryPath(home), 'utf8');
    assert.match(entry, new RegExp(`^Exec=${launcherBinary.replace(/[.]/g, '\\.')} %u$`, 'm'));
    await run('desktop-file-validate', [entryPath(home)]);
    const { stdout } = await run('xdg-mime', ['query', 'default', 'x-scheme-handler/talvo'], { env });
    assert.equal(stdout.trim(), 'talvo-launcher.desktop');

    await run(script, ['--uninstall'], { env });
    await assert.rejects(readFile(entryPath(home)));

    // A path that Exec would have to quote is refused; a plain link to it does.
    const odd = path.join(home, 'with space');
    await mkdir(odd);
    await symlink(launcherBinary, path.join(odd, 'talvo-launcher'));
    await assert.rejects(run(script, ['--launcher', path.join(odd, 'talvo-launcher')], { env }),
      /needs quoting in Exec/);
    await symlink(path.join(odd, 'talvo-launcher'), path.join(home, 'plain-link'));
    await run(script, ['--launcher', path.join(home, 'plain-link')], { env });
    assert.match(await readFile(entryPath(home), 'utf8'), new RegExp(`^Exec=${home}/plain-link %u$`, 'm'));
    await assert.rejects(run(script, ['--launcher', path.join(home, 'missing')], { env }), /no launcher at/);
  });

  it('a talvo: link opened by xdg-open signs the running launcher in', async (t) => {
    const home = await makeHome(t);
    const env = desktopEnv(home);
    await run(script, [], { env });
    const { token } = await emulatorControl('POST', 'identity/play-tokens', { email: 'player@talvo.test' });
    await emulatorControl('POST', 'faults', { path: '/api/launcher/verify/poll', slow: { delayMs: 4000 } });

    // The running launcher: its first call is held open until the link arrived.
    const running = spawn(invokeBinary, ['VerifyPoll', '["hold"]', 'ConsumeDeepLink'], {
      env: { ...process.env, HOME: home }, stdio: ['ignore', 'pipe', 'inherit'],
    });
    let stdout = '';
    running.stdout.on('data', (chunk) => { stdout += chunk; });
    const ended = new Promise((resolve) => running.on('exit', resolve));
    for (let i = 0; i < 200; i += 1) {
      const port = await readFile(path.join(home, 'Talvo', 'handoff.port'), 'utf8').catch(() => '');
      if (/^\d+\n$/.test(port)) break;
      await new Promise((resolve) => setTimeout(resolve, 25));
    }

    await run('xdg-open', [`talvo://signin?t=${token}`], { env, timeout: 15000 });
    await ended;
    const lines = stdout.split('\n').filter(Boolean).map((line) => JSON.parse(line));
    assert.deepEqual(lines.filter((l) => l.event), [{ event: 'deep-link:ready', payload: {} }]);
    const consumed = lines.find((l) => l.method === 'ConsumeDeepLink');
    assert.equal(consumed.result.success, true, consumed.result.error);
    assert.equal(consumed.result.user.email, 'player@talvo.test');
  });
});
