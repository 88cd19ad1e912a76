/*
 * Converts a DiagnosticPayload to and from JSON. Both directions walk the same list of string
 * fields through eachString, so a key listed there is written and read alike. The integer RAMBytes
 * and the Abilities list are handled separately after it.
 */
#include "support/diagnostic_payload.h"

#include <stdexcept>

namespace talvo::support {
namespace {

// The string fields and their keys, in the order the record lists them.
template <class Payload, class Visit>
void eachString(Payload& payload, Visit visit) {
  // The payload's constness picks the direction: to_json passes a const payload and only reads,
  // while from_json passes a mutable one and assigns.
  visit("request_id", payload.RequestID);
  visit("session_uuid", payload.SessionUUID);
  visit("subject", payload.Subject);
  visit("category", payload.Category);
  visit("launcher_version", payload.LauncherVersion);
  visit("os", payload.OS);
  visit("jre", payload.JRE);
  visit("cpu", payload.CPU);
  visit("gpu", payload.GPU);
  visit("install_uuid", payload.InstallUUID);
  visit("ping_game", payload.PingGame);
  visit("ping_cache_cdn", payload.PingCacheCDN);
  visit("ping_web", payload.PingWeb);
  visit("launcher_log_tail", payload.LauncherLogTail);
  visit("client_log_tail", payload.ClientLogTail);
  visit("note", payload.Note);
}

[[noreturn]] void wrongType(const char* key) {
  throw std::invalid_argument(std::string("json: \"") + key + "\" has the wrong type");
}

}  // namespace

void to_json(Json& json, const DiagnosticPayload& payload) {
  json = Json::object();
  eachString(payload, [&](const char* key, const std::string& value) {
    // Empty strings are left out, so after a round trip an empty field and an absent key look the
    // same.
    if (!value.empty()) json[key] = value;
  });
  if (payload.RAMBytes != 0) json["ram_bytes"] = payload.RAMBytes;
  if (!payload.Abilities.empty()) json["abilities"] = payload.Abilities;
}

void from_json(const Json& json, DiagnosticPayload& payload) {
  if (!json.is_object()) throw std::invalid_argument("json: a diagnostic record must be an object");
  eachString(payload, [&](const char* key, std::string& value) {
    auto found = json.find(key);
    // A missing or null key leaves the field as it was; it is not cleared.
    if (found == json.end() || found->is_null()) return;
    if (!found->is_string()) wrongType(key);
    value = found->get<std::string>();
  });
  if (auto ram = json.find("ram_bytes"); ram != json.end() && !ram->is_null()) {
    // A number with a fraction such as 1.5 fails this test and throws, as a string does.
    if (!ram->is_number_integer()) wrongType("ram_bytes");
    payload.RAMBytes = ram->get<int64_t>();
  }
  if (auto abilities = json.find("abilities"); abilities != json.end() && !abilities->is_null()) {
    if (!abilities->is_array()) wrongType("abilities");
    for (const Json& item : *abilities) {
      // A non-string item throws after the items before it have already been appended.
      if (!item.is_string()) wrongType("abilities");
      payload.Abilities.push_back(item.get<std::string>());
    }
  }
}

}  // namespace talvo::support
