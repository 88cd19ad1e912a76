#include "install/canonical_json.h"

#include <algorithm>

#include "install/canonical_value.h"

namespace talvo::install {
namespace {

using canonical::Value;

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when
// its first byte does not begin one (overlong forms, surrogates and code
// points past U+10FFFF included). Each invalid byte then stands alone.
size_t utf8SequenceLength(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

void appendHexEscape(std::string& out, unsigned value) {
  static const char kDigits[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

void appendValue(std::string& out, const Value& value) {
  switch (value.kind) {
    case Value::Kind::Null:
      out += "null";
      return;
    case Value::Kind::True:
      out += "true";
      return;
    case Value::Kind::False:
      out += "false";
      return;
    case Value::Kind::Number:
      out += value.text;
      return;
    case Value::Kind::String:
      appendCanonicalString(out, value.text);
      return;
    case Value::Kind::Array: {
      out += '[';
      for (size_t i = 0; i < value.items.size(); ++i) {
        if (i > 0) out += ',';
        appendValue(out, value.items[i]);
      }
      out += ']';
      return;
    }
    case Value::Kind::Object: {
      // A stable sort keeps repeated keys in input order; the last one wins.
      std::vector<const canonical::Member*> members;
      for (const auto& member : value.members) members.push_back(&member);
      std::stable_sort(members.begin(), members.end(), [](const auto* a, const auto* b) {
        return std::string_view(a->key) < std::string_view(b->key);  // compares bytes as unsigned char
      });
      out += '{';
      bool first = true;
      for (size_t i = 0; i < members.size(); ++i) {
        if (i + 1 < members.size() && members[i + 1]->key == members[i]->key) continue;
        if (!first) out += ',';
        first = false;
        appendCanonicalString(out, members[i]->key);
        out += ':';
        appendValue(out, members[i]->value);
      }
      out += '}';
      return;
    }
  }
}

}  // namespace

void appendCanonicalString(std::string& out, std::string_view text) {
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      size_t length = utf8SequenceLength(text.substr(i));
      if (length == 0) {
        out += "\\ufffd";
        i += 1;
      } else if (length == 3 && c == 0xE2 && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
        appendHexEscape(out, static_cast<unsigned char>(text[i + 2]) == 0xA8 ? 0x2028 : 0x2029);
        i += 3;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '<':
      case '>':
      case '&':
        appendHexEscape(out, c);
        break;
      default:
        if (c < 0x20) {
          appendHexEscape(out, c);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

Result<std::string> canonicalJSON(std::string_view bytes) {
  Result<canonical::Decoded> decoded = canonical::decodeValue(bytes);
  if (!decoded) return decoded.error();
  if (decoded->trailingData) return Error("JSON contains trailing data");
  std::string out;
  out.reserve(bytes.size() + 1);
  appendValue(out, decoded->value);
  out += '\n';
  return out;
}

}  // namespace talvo::install
