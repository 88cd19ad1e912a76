/*
 * Turns bridge records into the ingest request body and decides what stays pending after a failed
 * send. Each record becomes an entry, and each batch becomes one body tagged with the session id.
 */
#include "session/log_ingest.h"

#include <algorithm>
#include <cctype>

namespace talvo::session {

// The keys level, msg and ts are always written; logger and throwable only when they are not
// empty.
void to_json(Json& json, const entry& record) {
  json = Json::object();
  json["level"] = record.Level;
  if (!record.Logger.empty()) json["logger"] = record.Logger;
  json["msg"] = record.Msg;
  json["ts"] = record.TS;
  if (!record.Throwable.empty()) json["throwable"] = record.Throwable;
}

std::string cutUtf8(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  // Step back over continuation bytes (10xxxxxx) to the start of the character the cut would split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

entry ingestEntry(const ipcMsg& message, const std::string& flushTime) {
  entry record;
  record.Level = message.Level.empty() ? "INFO" : message.Level;
  // The byte goes through unsigned char so toupper never receives a negative value.
  std::transform(record.Level.begin(), record.Level.end(), record.Level.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  record.Logger = message.Logger;
  record.Msg = cutUtf8(message.Msg, kIngestMessageBytes);
  record.TS = message.TS.empty() ? flushTime : message.TS;
  record.Throwable = message.Throwable;
  return record;
}

Json ingestBody(const std::vector<ipcMsg>& batch, const std::string& sessionUUID, const std::string& flushTime) {
  Json entries = Json::array();
  entries.get_ref<Json::array_t&>().reserve(batch.size());
  for (const auto& message : batch) entries.push_back(ingestEntry(message, flushTime));
  Json body;
  body["entries"] = std::move(entries);
  body["session_uuid"] = sessionUUID;
  return body;
}

std::vector<ipcMsg> requeueAfterFailure(std::vector<ipcMsg> batch, std::vector<ipcMsg> newer) {
  // Example: 600 failed plus 400 newer reach kRequeueLimit, so the failed batch is dropped and
  // only the newer records stay. At 600 plus 399, all 999 stay, with the failed batch in front.
  if (batch.size() + newer.size() >= kRequeueLimit) return newer;
  batch.insert(batch.end(), std::make_move_iterator(newer.begin()), std::make_move_iterator(newer.end()));
  return batch;
}

}  // namespace talvo::session
