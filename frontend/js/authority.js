// The signed-in user as the rest of the page sees it: the shell state, the
// globals the views read (talvoAuthorityUserId, talvoUserHasPermission,
// talvoUserHasRole), the "talvo:authority-change" event, and the hiding of
// gated elements.
import { gateAllows, userHasPermission, userHasRole } from './gating.js';
import { shell } from './shell-state.js';

export function installAuthorityGlobals() {
  window.talvoAuthorityUserId = null;
  window.talvoUserHasPermission = (name) => userHasPermission(shell.user, name);
  window.talvoUserHasRole = (name) => userHasRole(shell.user, name);
}

// Shows or hides (class "hide") every element with data-requires-permission
// for the current user; with no user, every one of them is hidden.
export function applyPermissionGating(root = document) {
  for (const element of root.querySelectorAll('[data-requires-permission]')) {
    const allowed = gateAllows(shell.user, {
      permissions: element.getAttribute('data-requires-permission'),
      role: element.getAttribute('data-requires-role'),
    });
    element.classList.toggle('hide', !allowed);
  }
}

// Replaces the current user (null when signed out), tells the views and
// gates the page for the new user.
export function gateForUser(user) {
  shell.user = user || null;
  const userId = shell.user ? shell.user.id : null;
  window.talvoAuthorityUserId = userId;
  window.dispatchEvent(new CustomEvent('talvo:authority-change', { detail: { userId } }));
  applyPermissionGating();
}
