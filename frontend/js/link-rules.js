// Where a data-href target opens: web addresses in the user's browser as they
// are, anything else as a path on the web site through the signed-in hand-off.
export function linkOpener(href) {
  return /^https?:/i.test(String(href)) ? 'OpenExternal' : 'OpenWithHandoff';
}
