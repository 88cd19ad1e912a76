// One message on the client bridge: a JSON object per line, in either
// direction ("hello", "hello-ok", "hello-err", "log").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace talvo::session {

struct ipcMsg {
  std::string Type;
  std::string Token;
  std::string SessionUUID;
  std::string Reason;
  std::int64_t UserID = 0;
  std::string Level;
  std::string Logger;
  std::string Msg;
  std::string TS;
  std::string Throwable;
};

// "type" always; every other key only when it is not empty (not 0).
void to_json(Json& json, const ipcMsg& message);

// Decodes one line. Nothing when it isn't a JSON object or a known key has the
// wrong type; unknown keys are ignored. Types are not checked here.
std::optional<ipcMsg> decodeIpcMsg(std::string_view line);

// The line as written on the wire: compact JSON and one newline.
std::string encodeIpcLine(const ipcMsg& message);

}  // namespace talvo::session
