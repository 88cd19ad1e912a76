// The window manager's close (Alt+F4) follows the close button's rule: with
// the close action "tray" (or while the game runs) it only hides the window
// and the launcher goes on; otherwise the launcher quits.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';
import { promisify } from 'node:util';

import { buildDir, makeHome } from '../support/launcher-tools.mjs';
import { readLog, startLauncher, waitFor } from '../support/window.mjs';

const run = promisify(execFile);
const wmClose = path.join(buildDir, 'tests', 'talvo-wm-close');

// The ids of the launcher's visible windows; none once it is hidden.
async function visibleWindows() {
  try {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Talvo Launcher$']);
    return stdout.split('\n').filter(Boolean);
  } catch (error) {
    if (error.code === 1) return [];  // xdotool found nothing
    throw error;
  }
}

async function openLauncher(t, config) {
  const home = await makeHome(t);
  if (config) {
    await mkdir(path.join(home, 'Talvo'), { recursive: true });
    await writeFile(path.join(home, 'Talvo', 'config.json'), JSON.stringify(config));
  }
  const launcher = startLauncher(home);
  const exited = new Promise((resolve) => launcher.once('exit', (code, signal) => resolve({ code, signal })));
  t.after(async () => {
    if (launcher.exitCode === null && launcher.signalCode === null) launcher.kill('SIGKILL');
    await exited;
  });
  await waitFor(async () => (await readLog(home)).includes('shell: first page call'),
    { timeoutMs: 30000, what: 'the page\'s first native call' }).catch((error) => {
    throw new Error(`${error.message}\nlauncher output:\n${launcher.output()}`);
  });
  // An empty list is truthy: wait for a window, not for the list.
  const [window] = await waitFor(async () => {
    const windows = await visibleWindows();
    return windows.length > 0 ? windows : null;
  }, { what: 'the launcher window' });
  return { launcher, exited, window };
}

describe('closing the window from the window manager', () => {
  it('hides the window and keeps running when the close action is "tray"', async (t) => {
    const { launcher, window } = await openLauncher(t, { close_action: 'tray' });
    await run(wmClose, [window]);
    await waitFor(async () => (await visibleWindows()).length === 0, { what: 'the window to hide' });
    // Still running a while later: the close did not reach the shell's quit.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(launcher.exitCode, null, 'the launcher quit on a window-manager close');
    assert.equal(launcher.signalCode, null);
  });

  it('quits when nothing keeps the launcher running', async (t) => {
    const { window, exited } = await openLauncher(t, null);
    await run(wmClose, [window]);
    const { code, signal } = await exited;
    assert.deepEqual({ code, signal }, { code: 0, signal: null });
  });
});
