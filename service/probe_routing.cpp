/*
 * Decides where a reachability probe of host:port connects. In development builds only,
 * probeTarget tries the test variable's entries and then the build's connect-to entries through
 * mapProbe. mapProbe walks a comma-separated list and lets matchEntry parse each
 * HOST:PORT:ADDRESS:PORT entry; the first match wins. With no match, or in a release build, the
 * probe keeps its own host and port.
 */
#include "service/probe_routing.h"

#include <strings.h>

#include <charconv>
#include <cstdlib>

#include "build_settings.h"

namespace talvo::service {
namespace {

// The variable is outside input: anything longer is ignored whole.
constexpr size_t kMaxEntries = 4096;

// Accepts only a whole decimal from 1 to 65535; an empty text fails in from_chars, so an empty
// source port never matches. "abc", "0" and "70000" all give nothing.
std::optional<uint16_t> parsePort(std::string_view text) {
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

// The byte counts are compared first so strncasecmp never reads past the shorter view; the views
// need not be terminated.
bool sameHost(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// "HOST:PORT:ADDRESS:PORT" with a host and address without colons (names and
// IPv4 addresses: all the development routes use).
std::optional<ProbeTarget> matchEntry(std::string_view entry, std::string_view host, uint16_t port) {
  std::string_view parts[4];
  for (int i = 0; i < 3; ++i) {
    size_t colon = entry.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    parts[i] = entry.substr(0, colon);
    entry.remove_prefix(colon + 1);
  }
  parts[3] = entry;
  if (parts[3].find(':') != std::string_view::npos) return std::nullopt;
  std::optional<uint16_t> from = parsePort(parts[1]);
  if (!from || *from != port || !sameHost(parts[0], host)) return std::nullopt;
  // "api.local:443::" keeps both the caller's host text and its port; "api.local:443::8443" keeps
  // the host and changes only the port.
  ProbeTarget target{parts[2].empty() ? std::string(host) : std::string(parts[2]), port};
  if (!parts[3].empty()) {
    std::optional<uint16_t> to = parsePort(parts[3]);
    if (!to) return std::nullopt;
    target.port = *to;
  }
  return target;
}

}  // namespace

std::optional<ProbeTarget> mapProbe(std::string_view entries, std::string_view host, uint16_t port) {
  while (!entries.empty()) {
    size_t comma = entries.find(',');
    // find gives npos for the last entry and substr(0, npos) takes the rest; an empty segment such
    // as the one between ",," fails matchEntry and is skipped.
    if (auto target = matchEntry(entries.substr(0, comma), host, port)) return target;
    entries = comma == std::string_view::npos ? std::string_view() : entries.substr(comma + 1);
  }
  return std::nullopt;
}

ProbeTarget probeTarget(std::string_view host, uint16_t port) {
  if constexpr (build::kDevelopmentBuild) {
    const char* extra = ::getenv("TALVO_DEV_PROBE_TO");
    // The build's own entries are still consulted when the variable is unset, too long, or has no
    // matching entry.
    if (extra != nullptr && std::string_view(extra).size() <= kMaxEntries) {
      if (auto target = mapProbe(extra, host, port)) return *target;
    }
    if (auto target = mapProbe(build::kDevConnectTo, host, port)) return *target;
  }
  return ProbeTarget{std::string(host), port};
}

}  // namespace talvo::service
