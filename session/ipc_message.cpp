#include "session/ipc_message.h"

#include <algorithm>
#include <array>

namespace talvo::session {
namespace {

// Fills an ipcMsg straight from the parser's events, without building a
// document first: a log flood decodes one line per record, and the document's
// nodes and copies were most of the bridge's work. Same rules as reading the
// keys off a parsed object: a top-level object only, unknown keys and nested
// values ignored, null as absent, and a known key of the wrong type refuses
// the line. As with a parsed object, the last of duplicate keys counts.
class MessageReader : public nlohmann::json_sax<Json> {
 public:
  std::optional<ipcMsg> take() {
    if (!sawObject_ || std::any_of(wrongType_.begin(), wrongType_.end(), [](bool bad) { return bad; })) {
      return std::nullopt;
    }
    return std::move(message_);
  }

  bool null() override { return scalar(Kind::Null); }
  bool boolean(bool) override { return scalar(Kind::Other); }
  bool number_integer(number_integer_t value) override {
    if (depth_ == 1 && field_ == kUserId) message_.UserID = value;
    return scalar(Kind::Integer);
  }
  bool number_unsigned(number_unsigned_t value) override {
    if (depth_ == 1 && field_ == kUserId) message_.UserID = static_cast<std::int64_t>(value);
    return scalar(Kind::Integer);
  }
  bool number_float(number_float_t, const string_t&) override { return scalar(Kind::Other); }
  bool string(string_t& value) override {
    if (depth_ == 1 && field_ >= 0 && field_ != kUserId) *stringField(field_) = std::move(value);
    return scalar(Kind::String);
  }
  bool binary(binary_t&) override { return scalar(Kind::Other); }
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    if (depth_ == 1) field_ = fieldIndex(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Kind { Null, String, Integer, Other };
  static constexpr int kUserId = 9;
  static constexpr std::array<std::string_view, 10> kFields = {
      "type", "token", "session_uuid", "reason", "level", "logger", "msg", "ts", "throwable", "user_id"};

  static int fieldIndex(std::string_view name) {
    for (size_t i = 0; i < kFields.size(); ++i) {
      if (kFields[i] == name) return static_cast<int>(i);
    }
    return -1;
  }

  std::string* stringField(int index) {
    std::string* fields[] = {&message_.Type,   &message_.Token, &message_.SessionUUID,
                             &message_.Reason, &message_.Level, &message_.Logger,
                             &message_.Msg,    &message_.TS,    &message_.Throwable};
    return fields[index];
  }

  // A value for the current key at the top level: record whether its type
  // fits, and reset a field that a later null or wrong value replaces.
  bool scalar(Kind kind) {
    if (depth_ != 1 || field_ < 0) return true;
    bool fits = kind == Kind::Null || (field_ == kUserId ? kind == Kind::Integer : kind == Kind::String);
    wrongType_[field_] = !fits;
    if (kind == Kind::Null) {
      if (field_ == kUserId) {
        message_.UserID = 0;
      } else {
        stringField(field_)->clear();
      }
    }
    return true;
  }

  bool open(bool object) {
    if (depth_ == 0) {
      if (!object) return false;  // the line must be an object
      sawObject_ = true;
    } else if (depth_ == 1 && field_ >= 0) {
      wrongType_[field_] = true;
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    return true;
  }

  ipcMsg message_;
  std::array<bool, kFields.size()> wrongType_{};
  int depth_ = 0;
  int field_ = -1;
  bool sawObject_ = false;
};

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
  MessageReader reader;
  if (!Json::sax_parse(line, &reader, nlohmann::detail::input_format_t::json, true)) return std::nullopt;
  return reader.take();
}

std::string encodeIpcLine(const ipcMsg& message) {
  return Json(message).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace talvo::session
