#include "desktop/proxy_id.h"

#include <charconv>

namespace talvo::desktop {

std::optional<uint32_t> numericProxyID(std::string_view path, std::string_view prefix, std::string_view suffix) {
  if (!path.starts_with(prefix)) return std::nullopt;
  std::string_view rest = path.substr(prefix.size());
  if (rest.empty() || rest.find('/') != std::string_view::npos) return std::nullopt;
  if (!suffix.empty()) {
    if (!rest.ends_with(suffix)) return std::nullopt;
    rest.remove_suffix(suffix.size());
  }
  // from_chars takes no sign and no white space; the leading-zero rule is what
  // keeps one image from having many paths (and many cache entries).
  if (rest.empty() || rest.size() > 10 || (rest.size() > 1 && rest.front() == '0')) return std::nullopt;
  uint64_t value = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || end != rest.data() + rest.size() || value > 2147483647u) return std::nullopt;
  return static_cast<uint32_t>(value);
}

}  // namespace talvo::desktop
