// Who may see what: the permission and role rules behind the attributes
// data-requires-permission (comma-separated names, any one suffices) and
// data-requires-role (one role name). Gating only hides; the native side and
// the services guard every operation themselves.

export function permissionNames(value) {
  return String(value ?? '')
    .split(',')
    .map((name) => name.trim())
    .filter(Boolean);
}

export function userHasPermission(user, name) {
  return Boolean(user) && Array.isArray(user.permissions) && user.permissions.includes(name);
}

export function userHasRole(user, name) {
  return Boolean(user) && Array.isArray(user.roles) && user.roles.includes(name);
}

// `gate.permissions` is the attribute's text; `gate.role` is null when the
// element has no role attribute. Without a user nothing gated is shown.
export function gateAllows(user, { permissions, role = null }) {
  if (!user) return false;
  const names = permissionNames(permissions);
  const permitted = names.length === 0 || names.some((name) => userHasPermission(user, name));
  return permitted && (role === null || userHasRole(user, role));
}
