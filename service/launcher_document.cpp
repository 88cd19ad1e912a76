/*
 * Converts the launcher document and the page's status records to and from JSON for nlohmann/json,
 * which finds these overloads by argument lookup. Each from_json first requires an object, then
 * reads the keys through the field readers. It turns a false answer into an invalid_argument that
 * decodeJSON returns as the error text. Nested records go through readRecord, which calls their
 * own from_json. The to_json side writes every field, except that the two page records leave out
 * their optional keys when those hold zero values.
 */
#include "service/launcher_document.h"

#include <stdexcept>

#include "app/config/json_fields.h"

namespace talvo::service {
namespace {

// A record decodes from an object; null leaves it at its zero value.
bool isRecord(const Json& json) {
  // Null is allowed and leaves the record as it is. Any other non-object throws with the type
  // name, for example "json: expected an object, got array".
  if (json.is_null()) return false;
  if (!json.is_object()) throw std::invalid_argument("json: expected an object, got " + std::string(json.type_name()));
  return true;
}

void check(bool readable, const char* key) {
  // For the key "size" the text reads: json: "size" has the wrong type.
  if (!readable) throw std::invalid_argument(std::string("json: \"") + key + "\" has the wrong type");
}

template <class Record>
void readRecord(const Json& json, const char* key, Record& out) {
  auto found = json.find(key);
  // A missing or null nested key keeps the record's current contents. Any other value must be an
  // object before its own from_json runs.
  if (found == json.end() || found->is_null()) return;
  check(found->is_object(), key);
  from_json(*found, out);
}

}  // namespace

void to_json(Json& json, const launcherTrack& track) {
  // All four keys are written with zero values included, so an empty track still carries "size":
  // 0.
  json = Json{{"version", track.Version}, {"url", track.URL}, {"sha256", track.SHA256}, {"size", track.Size}};
}

void from_json(const Json& json, launcherTrack& track) {
  if (!isRecord(json)) return;
  check(readString(json, "version", track.Version), "version");
  check(readString(json, "url", track.URL), "url");
  check(readString(json, "sha256", track.SHA256), "sha256");
  check(readInt64(json, "size", track.Size), "size");
}

void to_json(Json& json, const LauncherClientRelease& client) {
  json = Json{{"version", client.Version},
              {"url", client.URL},
              {"sha256", client.SHA256},
              {"size", client.Size},
              {"manifest_url", client.ManifestURL},
              {"manifest_signature_url", client.ManifestSignatureURL}};
}

void from_json(const Json& json, LauncherClientRelease& client) {
  if (!isRecord(json)) return;
  check(readString(json, "version", client.Version), "version");
  check(readString(json, "url", client.URL), "url");
  check(readString(json, "sha256", client.SHA256), "sha256");
  check(readInt64(json, "size", client.Size), "size");
  check(readString(json, "manifest_url", client.ManifestURL), "manifest_url");
  check(readString(json, "manifest_signature_url", client.ManifestSignatureURL), "manifest_signature_url");
}

void to_json(Json& json, const LauncherPayloadFull& payload) {
  // Client and LauncherNext are written as nested objects by their own to_json overloads.
  json = Json{{"client", payload.Client},
              {"launcher_next", payload.LauncherNext},
              {"maintenance", payload.Maintenance},
              {"maintenance_message", payload.MaintenanceMessage},
              {"motd", payload.MOTD}};
}

void from_json(const Json& json, LauncherPayloadFull& payload) {
  if (!isRecord(json)) return;
  readRecord(json, "client", payload.Client);
  readRecord(json, "launcher_next", payload.LauncherNext);
  // The scalar keys are checked after the nested records. A wrong type here therefore throws after
  // Client and LauncherNext were already filled in.
  check(readBool(json, "maintenance", payload.Maintenance), "maintenance");
  check(readString(json, "maintenance_message", payload.MaintenanceMessage), "maintenance_message");
  check(readString(json, "motd", payload.MOTD), "motd");
}

void to_json(Json& json, const launcherPayload& payload) {
  json = Json{{"launcher_next", payload.LauncherNext},
              {"maintenance", payload.Maintenance},
              {"maintenance_message", payload.MaintenanceMessage}};
}

void from_json(const Json& json, launcherPayload& payload) {
  if (!isRecord(json)) return;
  // Keys this reduced record has no field for, such as "client" and "motd", are never looked at.
  readRecord(json, "launcher_next", payload.LauncherNext);
  check(readBool(json, "maintenance", payload.Maintenance), "maintenance");
  check(readString(json, "maintenance_message", payload.MaintenanceMessage), "maintenance_message");
}

void to_json(Json& json, const LauncherStatus& status) {
  json = Json{{"version", status.Version},
              {"needs_update", status.NeedsUpdate},
              {"maintenance", status.Maintenance},
              {"maintenance_text", status.MaintenanceText},
              {"motd", status.MOTD},
              {"android_url", status.AndroidURL}};
  // Example: with ClientVersion "" and ClientSize 0, the output holds only the six fixed keys.
  if (!status.ClientVersion.empty()) json["client_version"] = status.ClientVersion;
  if (status.ClientSize != 0) json["client_size"] = status.ClientSize;
}

void from_json(const Json& json, LauncherStatus& status) {
  if (!isRecord(json)) return;
  check(readString(json, "version", status.Version), "version");
  check(readBool(json, "needs_update", status.NeedsUpdate), "needs_update");
  check(readBool(json, "maintenance", status.Maintenance), "maintenance");
  check(readString(json, "maintenance_text", status.MaintenanceText), "maintenance_text");
  check(readString(json, "motd", status.MOTD), "motd");
  check(readString(json, "android_url", status.AndroidURL), "android_url");
  check(readString(json, "client_version", status.ClientVersion), "client_version");
  check(readInt64(json, "client_size", status.ClientSize), "client_size");
}

void to_json(Json& json, const UpdateStatus& status) {
  json = Json{{"current_version", status.CurrentVersion},
              {"server_version", status.ServerVersion},
              {"needs_update", status.NeedsUpdate},
              {"maintenance", status.Maintenance}};
  // Three keys are written only when set. An empty MaintenanceMsg, an empty DownloadURL or a
  // DownloadSize of 0 leaves its key out.
  if (!status.MaintenanceMsg.empty()) json["maintenance_message"] = status.MaintenanceMsg;
  if (!status.DownloadURL.empty()) json["download_url"] = status.DownloadURL;
  if (status.DownloadSize != 0) json["download_size"] = status.DownloadSize;
}

void from_json(const Json& json, UpdateStatus& status) {
  if (!isRecord(json)) return;
  check(readString(json, "current_version", status.CurrentVersion), "current_version");
  check(readString(json, "server_version", status.ServerVersion), "server_version");
  check(readBool(json, "needs_update", status.NeedsUpdate), "needs_update");
  check(readBool(json, "maintenance", status.Maintenance), "maintenance");
  // The field MaintenanceMsg travels under the key "maintenance_message" in both directions.
  check(readString(json, "maintenance_message", status.MaintenanceMsg), "maintenance_message");
  check(readString(json, "download_url", status.DownloadURL), "download_url");
  check(readInt64(json, "download_size", status.DownloadSize), "download_size");
}

}  // namespace talvo::service
