// The launcher version as the title bar, the sidebar and the sign-in footer
// show it; those not loaded yet are skipped.
import { setText } from './shell-state.js';

export function showVersionLabels(label) {
  for (const id of ['titlebarVersion', 'sidebarVersion', 'loginVersion']) setText(id, label);
}
