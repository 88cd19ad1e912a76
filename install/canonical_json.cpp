/*
 * Turns JSON text into its single canonical byte form. canonicalJSON decodes the text into a
 * canonical::Value, refuses anything after the first value, and then has appendValue write the
 * tree out recursively with sorted keys and no white space.
 */
#include "install/canonical_json.h"

#include <algorithm>

#include "base/json_string.h"
#include "install/canonical_value.h"

namespace talvo::install {
namespace {

using canonical::Value;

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
      // The literal text kept by the decoder is copied unchanged, so 1.0 and 1e2 are not
      // normalised.
      out += value.text;
      return;
    case Value::Kind::String:
      appendJsonString(out, value.text);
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
      // Only pointers are sorted, so value.members keeps its input order.
      std::stable_sort(members.begin(), members.end(), [](const auto* a, const auto* b) {
        return std::string_view(a->key) < std::string_view(b->key);  // compares bytes as unsigned char
      });
      out += '{';
      bool first = true;
      for (size_t i = 0; i < members.size(); ++i) {
        // Equal keys end up next to each other in input order, and every one but the last is
        // skipped. So {"a":1,"a":2} is written as {"a":2}.
        if (i + 1 < members.size() && members[i + 1]->key == members[i]->key) continue;
        if (!first) out += ',';
        first = false;
        appendJsonString(out, members[i]->key);
        out += ':';
        appendValue(out, members[i]->value);
      }
      out += '}';
      return;
    }
  }
}

}  // namespace

Result<std::string> canonicalJSON(std::string_view bytes) {
  Result<canonical::Decoded> decoded = canonical::decodeValue(bytes);
  if (!decoded) return decoded.error();
  // The value itself decoded, but anything other than white space after it makes the whole text
  // non-canonical.
  if (decoded->trailingData) return Error("JSON contains trailing data");
  std::string out;
  // An initial size only; escaping inside strings can still make the output grow past it.
  out.reserve(bytes.size() + 1);
  appendValue(out, decoded->value);
  out += '\n';
  return out;
}

}  // namespace talvo::install
