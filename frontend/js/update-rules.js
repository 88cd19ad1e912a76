// What the page shows for a CheckForUpdate result: the start-up step on the
// updating pane and the title bar's version label and button.

export function checkingForUpdates(webHost) {
  return { title: 'Checking for updates…', detail: `Contacting ${webHost}` };
}

export const UPDATE_FAILED = Object.freeze({ title: 'Update failed', detail: 'Continuing with current version…' });

function versionArrow(status) {
  return `v${status.current_version} → v${status.server_version}`;
}

// kind "maintenance" ends the start on the updating pane; "update" runs the
// self-update; "current" goes on to the sign-in pane.
export function startupUpdateStep(status) {
  if (status.maintenance) {
    return { kind: 'maintenance', title: 'Server maintenance', detail: status.maintenance_message || 'Try again shortly.' };
  }
  if (status.needs_update) return { kind: 'update', title: 'Updating launcher…', detail: versionArrow(status) };
  return { kind: 'current' };
}

// The title bar after a check. "Up to date" turns back into "Check" after a
// short while (revertTo) unless something else changed the button meanwhile.
export function titlebarUpdateState(status) {
  if (status.needs_update) {
    return { available: true, label: versionArrow(status), button: 'Update now', tone: 'success', revertTo: null };
  }
  return { available: false, label: `v${status.current_version}`, button: 'Up to date', tone: '', revertTo: 'Check' };
}
