// Decoding for the canonical encoder. nlohmann/json parses and validates the
// text, but it hands integers over only as values, and a value can't tell
// "-0" from "0". So the number literals are taken from the text itself: in
// JSON that the parser accepted, every run of number characters outside a
// string is exactly one number token, and the parser reports the numbers in
// the same order as they appear.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "base/json.h"
#include "install/canonical_value.h"

namespace talvo::install::canonical {
namespace {

bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// The number literals of `bytes` in order, strings skipped. Only meaningful
// for text the parser accepted.
std::vector<std::string_view> numberLiterals(std::string_view bytes) {
  std::vector<std::string_view> literals;
  size_t i = 0;
  while (i < bytes.size()) {
    char c = bytes[i];
    if (c == '"') {
      for (++i; i < bytes.size() && bytes[i] != '"'; ++i) {
        if (bytes[i] == '\\') ++i;
      }
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      size_t start = i;
      while (i < bytes.size() && isNumberChar(bytes[i])) ++i;
      literals.push_back(bytes.substr(start, i - start));
    } else {
      ++i;
    }
  }
  return literals;
}

// Builds a Value from the parser's events. Containers under construction
// sit on a stack; a finished value goes into its parent (or becomes the root).
class Builder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit Builder(std::vector<std::string_view> literals) : literals_(std::move(literals)) {}

  bool null() { return place(Value{Value::Kind::Null}); }
  bool boolean(bool value) { return place(Value{value ? Value::Kind::True : Value::Kind::False}); }
  bool number_integer(number_integer_t) { return number(); }
  bool number_unsigned(number_unsigned_t) { return number(); }
  bool number_float(number_float_t, const string_t&) { return number(); }
  bool string(string_t& text) { return place(Value{Value::Kind::String, std::move(text)}); }
  bool binary(binary_t&) { return fail("JSON holds binary data"); }

  bool start_object(std::size_t) { return open(Value::Kind::Object); }
  bool key(string_t& name) {
    keys_.back() = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value::Kind::Array); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& failure) {
    return fail(failure.what());
  }

  const std::string& error() const { return error_; }
  Value takeRoot() { return std::move(root_); }

 private:
  bool fail(std::string text) {
    if (error_.empty()) error_ = std::move(text);
    return false;
  }

  bool number() {
    if (next_ >= literals_.size()) return fail("JSON number literal not found");
    return place(Value{Value::Kind::Number, std::string(literals_[next_++])});
  }

  bool open(Value::Kind kind) {
    if (open_.size() >= kMaxDepth) return fail("JSON nesting exceeds 1000 levels");
    open_.push_back(Value{kind});
    keys_.emplace_back();
    return true;
  }

  bool close() {
    Value done = std::move(open_.back());
    open_.pop_back();
    keys_.pop_back();
    return place(std::move(done));
  }

  bool place(Value value) {
    if (open_.empty()) {
      root_ = std::move(value);
    } else if (open_.back().kind == Value::Kind::Array) {
      open_.back().items.push_back(std::move(value));
    } else {
      open_.back().members.push_back(Member{std::move(keys_.back()), std::move(value)});
    }
    return true;
  }

  std::vector<std::string_view> literals_;
  size_t next_ = 0;
  std::vector<Value> open_;
  std::vector<std::string> keys_;  // the pending key of each open object
  Value root_;
  std::string error_;
};

}  // namespace

Result<Decoded> decodeValue(std::string_view bytes) {
  Builder builder(numberLiterals(bytes));
  try {
    // Not strict: the parser stops after the first value, so a second pass
    // can tell trailing data from a broken value.
    if (!Json::sax_parse(bytes, &builder, Json::input_format_t::json, false)) {
      return Error(builder.error().empty() ? "JSON could not be decoded" : builder.error());
    }
  } catch (const std::exception& failure) {
    return Error(failure.what());
  }
  Decoded decoded{builder.takeRoot(), false};
  // The first value decoded, so the whole text fails only for what follows it.
  decoded.trailingData = !Json::accept(bytes);
  return decoded;
}

}  // namespace talvo::install::canonical
