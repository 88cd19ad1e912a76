import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { checkingForUpdates, startupUpdateStep, titlebarUpdateState } from '../../../frontend/js/update-rules.js';

const current = { current_version: '3.10', server_version: '3.10', needs_update: false, maintenance: false };

describe('startupUpdateStep', () => {
  it('ends the start on maintenance, with or without a message', () => {
    assert.deepEqual(startupUpdateStep({ ...current, maintenance: true, maintenance_message: 'Patching' }),
      { kind: 'maintenance', title: 'Server maintenance', detail: 'Patching' });
    assert.equal(startupUpdateStep({ ...current, maintenance: true, needs_update: true }).detail, 'Try again shortly.');
  });

  it('runs the update when one is needed', () => {
    assert.deepEqual(startupUpdateStep({ ...current, server_version: '3.11', needs_update: true }),
      { kind: 'update', title: 'Updating launcher…', detail: 'v3.10 → v3.11' });
  });

  it('goes on otherwise', () => assert.deepEqual(startupUpdateStep(current), { kind: 'current' }));

  it('names the web host while checking', () => {
    assert.deepEqual(checkingForUpdates('talvo.test'), { title: 'Checking for updates…', detail: 'Contacting talvo.test' });
  });
});

describe('titlebarUpdateState', () => {
  it('offers the update in the success colour', () => {
    assert.deepEqual(titlebarUpdateState({ ...current, server_version: '3.11', needs_update: true }),
      { available: true, label: 'v3.10 → v3.11', button: 'Update now', tone: 'success', revertTo: null });
  });

  it('reads up to date, turning back into Check', () => {
    assert.deepEqual(titlebarUpdateState(current),
      { available: false, label: 'v3.10', button: 'Up to date', tone: '', revertTo: 'Check' });
  });
});
