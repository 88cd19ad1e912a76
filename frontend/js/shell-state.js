// The shell's page-lifetime state, shared by its modules. Only the shell and
// the sign-in pane change it; views read the user through the authority
// globals (authority.js).
export const shell = {
  backend: null, // the connected native backend (native-backend.js)
  user: null, // the User of the last sign-in
  challenge: '', // a pending two-factor sign-in
  verifySession: '', // a completed browser verification, passed to Login
  authGuard: false, // set while an expired sign-in is handled; every sign-in clears it
  loadedViews: new Set(), // views whose loader has run this sign-in period
  update: { current: null, server: null, available: false },
  lastMotd: null,
  maintenanceSeen: false,
};

export function dom(id) {
  return document.getElementById(id);
}

export function setText(id, text) {
  const element = dom(id);
  if (element) element.textContent = text;
}

// Runs a call whose failure only matters to a developer.
export function logFailure(what) {
  return (error) => console.warn(`${what} failed:`, error && error.message ? error.message : error);
}
