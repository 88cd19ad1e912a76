// The launcher document the emulated services publish at the launcher API base.
// Tests replace or patch it through the control endpoint; its shape is deliberately
// not checked there, so a test can also serve a malformed document.

export const LAUNCHER_VERSION = '3.10';

export function defaultLauncherDocument() {
  return {
    client: {
      version: '',
      url: '',
      sha256: '',
      size: 0,
      manifest_url: '',
      manifest_signature_url: '',
    },
    launcher_next: {
      version: LAUNCHER_VERSION,
      url: '',
      sha256: '',
      size: 0,
    },
    maintenance: false,
    maintenance_message: '',
    motd: 'Welcome to Talvo! The local test realm is up — have fun out there.',
  };
}
