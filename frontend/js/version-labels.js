// The launcher version as the title bar, the sidebar and the sign-in footer
// show it; those not loaded yet are skipped.
import { setText } from './shell-state.js';

export const TITLEBAR_VERSION = 'titlebarVersion';
// The labels of the fragments that come after the update check.
export const DASHBOARD_VERSIONS = Object.freeze(['sidebarVersion', 'loginVersion']);

export function showVersionLabels(label, ids = [TITLEBAR_VERSION, ...DASHBOARD_VERSIONS]) {
  for (const id of ids) setText(id, label);
}
