// The launcher document, published by the services at the launcher API base,
// and the two records the page gets from it.
//
// Decoding is lenient the usual way: a missing or null key keeps the field's
// zero value, unknown keys are ignored; a key with a value of another type
// fails the decoding ("json: <key> has the wrong type").
#pragma once

#include <cstdint>
#include <string>

#include "base/json.h"

namespace talvo::service {

// A release entry: "version", "url", "sha256", "size".
struct launcherTrack {
  std::string Version;
  std::string URL;
  std::string SHA256;
  int64_t Size = 0;
  bool operator==(const launcherTrack&) const = default;
};

// The document's "client": the current game client release.
struct LauncherClientRelease {
  std::string Version;
  std::string URL;
  std::string SHA256;
  int64_t Size = 0;
  std::string ManifestURL;           // "manifest_url"
  std::string ManifestSignatureURL;  // "manifest_signature_url"
  bool operator==(const LauncherClientRelease&) const = default;
};

// The whole document, as the plain fetch reads it.
struct LauncherPayloadFull {
  LauncherClientRelease Client;  // "client"
  launcherTrack LauncherNext;    // "launcher_next"
  bool Maintenance = false;
  std::string MaintenanceMessage;
  std::string MOTD;  // "motd"
  bool operator==(const LauncherPayloadFull&) const = default;
};

// The reduced reading of the strict fetch: "launcher_next", "maintenance",
// "maintenance_message".
struct launcherPayload {
  launcherTrack LauncherNext;
  bool Maintenance = false;
  std::string MaintenanceMessage;
  bool operator==(const launcherPayload&) const = default;
};

// For the page. "version", "needs_update", "maintenance", "maintenance_text",
// "motd", "android_url" always; "client_version" when not empty,
// "client_size" when not 0.
struct LauncherStatus {
  std::string Version;
  bool NeedsUpdate = false;
  bool Maintenance = false;
  std::string MaintenanceText;
  std::string MOTD;
  std::string AndroidURL;
  std::string ClientVersion;
  int64_t ClientSize = 0;
  bool operator==(const LauncherStatus&) const = default;
};

// For the page. "current_version", "server_version", "needs_update",
// "maintenance" always; "maintenance_message" and "download_url" when not
// empty, "download_size" when not 0.
struct UpdateStatus {
  std::string CurrentVersion;
  std::string ServerVersion;
  bool NeedsUpdate = false;
  bool Maintenance = false;
  std::string MaintenanceMsg;
  std::string DownloadURL;
  int64_t DownloadSize = 0;
  bool operator==(const UpdateStatus&) const = default;
};

void to_json(Json& json, const launcherTrack& track);
void from_json(const Json& json, launcherTrack& track);
void to_json(Json& json, const LauncherClientRelease& client);
void from_json(const Json& json, LauncherClientRelease& client);
void to_json(Json& json, const LauncherPayloadFull& payload);
void from_json(const Json& json, LauncherPayloadFull& payload);
void to_json(Json& json, const launcherPayload& payload);
void from_json(const Json& json, launcherPayload& payload);
void to_json(Json& json, const LauncherStatus& status);
void from_json(const Json& json, LauncherStatus& status);
void to_json(Json& json, const UpdateStatus& status);
void from_json(const Json& json, UpdateStatus& status);

}  // namespace talvo::service
