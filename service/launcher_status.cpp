/*
 * Builds the dashboard status line and the update status from the launcher document, each starting
 * from this launcher's version with NeedsUpdate false. getLauncherStatus tries the plain fetch
 * first and falls back to the strict one, so it always returns a record. checkForUpdate uses only
 * the strict fetch and deletes the update-attempts file once that fetch succeeds. The capitalised
 * functions pass serviceDocumentSource, the real fetches, to the same logic.
 */
#include "service/launcher_status.h"

#include "app/config/config_store.h"
#include "app/config/version.h"
#include "build_settings.h"
#include "service/launcher_fetch.h"

namespace talvo::service {
namespace {

// The fields every answer carries, even when both fetches fail; nothing in this file ever sets
// NeedsUpdate to true.
LauncherStatus baseStatus() {
  LauncherStatus status;
  status.Version = kLauncherVersion;
  status.NeedsUpdate = false;
  status.AndroidURL = androidURL();
  return status;
}

}  // namespace

std::string androidURL() { return std::string(build::kApiOrigin) + "/Talvo.apk"; }

LauncherDocumentSource serviceDocumentSource() {
  return LauncherDocumentSource{
      [] { return fetchLauncherAPIFull(); },
      [] { return fetchLauncherAPI(); },
      [] { resetUpdateAttempts(); },
  };
}

LauncherStatus getLauncherStatus(const LauncherDocumentSource& source) {
  LauncherStatus status = baseStatus();
  if (Result<LauncherPayloadFull> full = source.full(); full) {
    status.Maintenance = full->Maintenance;
    status.MaintenanceText = full->MaintenanceMessage;
    status.MOTD = full->MOTD;
    status.ClientVersion = full->Client.Version;
    status.ClientSize = full->Client.Size;
    return status;
  }
  // Reached only when the plain fetch failed; the strict payload gives the maintenance state but
  // no MOTD or client details, which stay as baseStatus left them.
  if (Result<launcherPayload> strict = source.strict(); strict) {
    status.Maintenance = strict->Maintenance;
    status.MaintenanceText = strict->MaintenanceMessage;
  }
  return status;
}

Result<UpdateStatus> checkForUpdate(const LauncherDocumentSource& source) {
  Result<launcherPayload> payload = source.strict();
  if (!payload) return payload.error();
  // Runs only after a successful strict fetch, so a failed check leaves the update-attempts file
  // in place.
  source.resetUpdateAttempts();
  UpdateStatus update;
  update.CurrentVersion = kLauncherVersion;
  update.ServerVersion = payload->LauncherNext.Version;
  // The server version is reported but never compared with CurrentVersion, so a differing
  // ServerVersion still leaves NeedsUpdate false.
  update.NeedsUpdate = false;
  update.Maintenance = payload->Maintenance;
  update.MaintenanceMsg = payload->MaintenanceMessage;
  update.DownloadURL = payload->LauncherNext.URL;
  update.DownloadSize = payload->LauncherNext.Size;
  return update;
}

LauncherStatus GetLauncherStatus() { return getLauncherStatus(serviceDocumentSource()); }

Result<UpdateStatus> CheckForUpdate() { return checkForUpdate(serviceDocumentSource()); }

Status PerformSelfUpdate() { return Error(kSelfUpdateRefusal); }

}  // namespace talvo::service
