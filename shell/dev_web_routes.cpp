/*
 * Parses connect-to text into routes and looks them up: parseDevWebRoutes splits the text on
 * commas, parseEntry splits each entry on colons and checks host, ports and target, and
 * devWebRouteFor matches a lower-cased host and port against the list.
 */
#include "shell/dev_web_routes.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace talvo::shell {
namespace {

// Refuses leading zeros, more than five digits, 0 and values above 65535; "080" and "65536" both
// give nothing.
std::optional<uint16_t> parsePort(std::string_view text) {
  if (text.empty() || text.size() > 5 || text.front() == '0') return std::nullopt;
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

bool validHost(std::string_view host) {
  return !host.empty() && host.size() <= 253 && std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
  });
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Splits on every colon, so a host that contains one yields more than four parts and is refused.
Result<DevWebRoute> parseEntry(std::string_view entry) {
  std::vector<std::string_view> parts;
  while (true) {
    size_t colon = entry.find(':');
    parts.push_back(entry.substr(0, colon));
    if (colon == std::string_view::npos) break;
    entry.remove_prefix(colon + 1);
  }
  if (parts.size() != 4) return Error("want HOST:PORT:127.0.0.1:PORT");
  auto port = parsePort(parts[1]);
  auto loopbackPort = parsePort(parts[3]);
  if (!validHost(parts[0]) || !port || !loopbackPort) return Error("want HOST:PORT:127.0.0.1:PORT");
  // Checked after the shape, so a well-formed entry aimed elsewhere gets its own error.
  if (parts[2] != "127.0.0.1") return Error("leads outside the loopback interface");
  return DevWebRoute{lower(parts[0]), *port, *loopbackPort};
}

}  // namespace

Result<std::vector<DevWebRoute>> parseDevWebRoutes(std::string_view connectTo) {
  std::vector<DevWebRoute> routes;
  while (!connectTo.empty()) {
    size_t comma = connectTo.find(',');
    std::string_view entry = connectTo.substr(0, comma);
    connectTo = comma == std::string_view::npos ? std::string_view() : connectTo.substr(comma + 1);
    // Empty entries, as in "a,,b" or after a trailing comma, are skipped; one bad entry fails the
    // whole list, quoting at most 80 of its characters.
    if (entry.empty()) continue;
    auto route = parseEntry(entry);
    if (!route) return route.error().wrap("dev web routes: entry \"" + std::string(entry.substr(0, 80)) + "\"");
    routes.push_back(std::move(*route));
  }
  return routes;
}

std::optional<uint16_t> devWebRouteFor(const std::vector<DevWebRoute>& routes, std::string_view host, uint16_t port) {
  std::string wanted = lower(host);
  for (const DevWebRoute& route : routes) {
    // With a duplicate host and port, the first route listed wins.
    if (route.host == wanted && route.port == port) return route.loopbackPort;
  }
  return std::nullopt;
}

}  // namespace talvo::shell
