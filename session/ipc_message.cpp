#include "session/ipc_message.h"

namespace talvo::session {
namespace {

bool readString(const Json& object, const char* key, std::string& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

void to_json(Json& json, const ipcMsg& message) {
  json = Json::object();
  json["type"] = message.Type;
  auto put = [&](const char* key, const std::string& value) {
    if (!value.empty()) json[key] = value;
  };
  put("token", message.Token);
  put("session_uuid", message.SessionUUID);
  put("reason", message.Reason);
  if (message.UserID != 0) json["user_id"] = message.UserID;
  put("level", message.Level);
  put("logger", message.Logger);
  put("msg", message.Msg);
  put("ts", message.TS);
  put("throwable", message.Throwable);
}

std::optional<ipcMsg> decodeIpcMsg(std::string_view line) {
  Json json = Json::parse(line, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  ipcMsg message;
  bool ok = readString(json, "type", message.Type) && readString(json, "token", message.Token) &&
            readString(json, "session_uuid", message.SessionUUID) && readString(json, "reason", message.Reason) &&
            readString(json, "level", message.Level) && readString(json, "logger", message.Logger) &&
            readString(json, "msg", message.Msg) && readString(json, "ts", message.TS) &&
            readString(json, "throwable", message.Throwable);
  if (!ok) return std::nullopt;
  if (auto it = json.find("user_id"); it != json.end() && !it->is_null()) {
    if (!it->is_number_integer()) return std::nullopt;
    message.UserID = it->get<std::int64_t>();
  }
  return message;
}

std::string encodeIpcLine(const ipcMsg& message) {
  return Json(message).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace talvo::session
