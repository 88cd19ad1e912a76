// Turning bridge records into the services' log-ingest body, and the rules
// for what stays pending when a batch can't be sent.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "base/json.h"
#include "session/ipc_message.h"

namespace talvo::session {

// Texts sent to the services are cut to this many bytes (never inside a
// UTF-8 character, so the body stays valid JSON text).
inline constexpr size_t kIngestMessageBytes = 16000;
// A failed batch goes back in front of newer records only while both
// together stay below this count.
inline constexpr size_t kRequeueLimit = 1000;
// While nothing can be sent (nobody signed in, no session id) records wait;
// beyond this many the oldest are dropped.
inline constexpr size_t kMaxPendingRecords = 10000;

struct entry {
  std::string Level;
  std::string Logger;
  std::string Msg;
  std::string TS;
  std::string Throwable;
};

void to_json(Json& json, const entry& record);

// Level in upper case ("INFO" when empty), the text cut, the client's time
// stamp or else `flushTime`.
entry ingestEntry(const ipcMsg& message, const std::string& flushTime);

// {"entries": [...], "session_uuid": "..."}. Keys go out sorted, as every
// JSON body the request layer sends: built as that kind of document directly,
// a flood's bodies need no copy on their way out.
Json ingestBody(const std::vector<ipcMsg>& batch, const std::string& sessionUUID, const std::string& flushTime);

// What is pending after a batch failed while `newer` arrived.
std::vector<ipcMsg> requeueAfterFailure(std::vector<ipcMsg> batch, std::vector<ipcMsg> newer);

// The first `limit` bytes of `text`, ending on a whole UTF-8 character.
std::string cutUtf8(const std::string& text, size_t limit);

}  // namespace talvo::session
