// The diagnostic record of a support report: what the launcher gathers, what
// the player reviews, and what the services receive. In JSON every key is
// left out when its value is empty, 0 or absent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"

namespace talvo::support {

struct DiagnosticPayload {
  std::string RequestID;    // "request_id": the submission's idempotency key
  std::string SessionUUID;  // "session_uuid": the client bridge's game session
  std::string Subject;
  std::string Category;
  std::string LauncherVersion;
  std::string OS;
  std::string JRE;
  std::string CPU;
  std::string GPU;       // never filled
  int64_t RAMBytes = 0;  // never filled
  std::string InstallUUID;
  std::vector<std::string> Abilities;  // never filled
  std::string PingGame;                // "ping_game"
  std::string PingCacheCDN;            // "ping_cache_cdn"
  std::string PingWeb;                 // "ping_web"
  std::string LauncherLogTail;
  std::string ClientLogTail;
  std::string Note;
};

void to_json(Json& json, const DiagnosticPayload& payload);
// Absent or null keys stay empty; a key of the wrong type throws (the
// binding turns that into the argument's error).
void from_json(const Json& json, DiagnosticPayload& payload);

}  // namespace talvo::support
