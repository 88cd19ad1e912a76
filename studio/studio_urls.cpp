/*
 * Turns text into URL pieces: form-encoded keys and values joined into a key-sorted query, single
 * path segments with dot-only names escaped, and the clamps for paging and history limits.
 * formEscape and pathSegment share the isAlnum test and the %XX writer, but only forms turn a
 * blank into '+', and only a segment made entirely of dots escapes its '.'.
 */
#include "studio/studio_urls.h"

#include <algorithm>

namespace talvo::studio {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool isAlnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Writes a byte as '%' and two upper-case hex digits, high nibble first: '/' (0x2F) gives "%2F".
void appendEscaped(std::string& out, unsigned char c) {
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

}  // namespace

std::string formEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (isAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

std::string formQuery(QueryFields fields) {
  // Sorts the by-value copy, so the caller's list keeps its order: {("b","1"),("a","x y")} gives
  // "a=x+y&b=1".
  std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [key, value] : fields) {
    if (!out.empty()) out += '&';
    out += formEscape(key);
    out += '=';
    out += formEscape(value);
  }
  return out;
}

std::string pathSegment(std::string_view text) {
  // Decided for the whole text before the loop, because each dot is kept or escaped by this one
  // flag: "a.b" stays as it is, while "..." becomes "%2E%2E%2E". An empty text is not dot-only and
  // gives "".
  const bool onlyDots = !text.empty() && text.find_first_not_of('.') == std::string_view::npos;
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (isAlnum(c) || c == '-' || c == '_' || c == '~' || (c == '.' && !onlyDots)) {
      out += static_cast<char>(c);
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

bool isDotSegment(std::string_view text) { return text == "." || text == ".."; }

PageWindow pageRule(int64_t page, int64_t per) {
  return PageWindow{page <= 0 ? 1 : page, (per < 1 || per > 500) ? 200 : per};
}

QueryFields pagedSearch(const std::string& search, int64_t page, int64_t per) {
  PageWindow window = pageRule(page, per);
  QueryFields fields{{"page", std::to_string(window.page)}, {"per", std::to_string(window.per)}};
  if (!search.empty()) fields.emplace_back("search", search);
  return fields;
}

int64_t vcsLimit(int64_t limit) { return (limit >= 1 && limit <= 50) ? limit : 30; }

bool isReferenceId(int64_t id) { return id >= 0 && id <= kMaxReferenceId; }

}  // namespace talvo::studio
