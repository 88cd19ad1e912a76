/*
 * Serves one hand-off connection in the running launcher. handleHandoff reads a single bounded
 * line with readHandoffLine, trims it and lets classifyHandoffLine choose between a link, a wake
 * and anything else. A link's play token is applied and the page is told; then the window is
 * raised and held above the others for a short time. loggedPayload keeps query text out of the log
 * for the lines that are logged.
 */
#include "identity/handoff_connection.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

#include "app/config/launcher_log.h"
#include "base/text.h"
#include "identity/play_token.h"

namespace talvo::identity {
namespace {

bool equalsIgnoringCase(const std::string& text, std::string_view word) {
  // Only the received text is lowered, so word must already be lower case: "WAKE" matches "wake".
  return text.size() == word.size() && std::equal(word.begin(), word.end(), text.begin(), [](char want, char got) {
           return want == std::tolower(static_cast<unsigned char>(got));
         });
}

std::string formatSeconds(std::chrono::milliseconds span) {
  // 2000 ms gives "2s"; 2500 ms gives "2500ms".
  if (span.count() % 1000 == 0) return std::to_string(span.count() / 1000) + "s";
  return std::to_string(span.count()) + "ms";
}

}  // namespace

std::string loggedPayload(std::string_view text) {
  // Tokens travel in a link's query; whatever follows a "?" stays out of the log.
  size_t query = text.find('?');
  std::string shown = printableExcerpt(text.substr(0, query), kLoggedPayloadChars);
  // When the excerpt was not already cut short, "?…" marks that a query was left out: "a?b" is
  // logged as "a?…".
  if (query != std::string_view::npos && !shown.ends_with("…")) shown += "?…";
  return shown;
}

HandoffKind classifyHandoffLine(const std::string& line) {
  if (isTalvoLink(line)) return HandoffKind::Link;
  if (line.empty() || equalsIgnoringCase(line, "wake")) return HandoffKind::Wake;
  return HandoffKind::Unknown;
}

Result<std::string> readHandoffLine(int fd, std::chrono::milliseconds deadline, size_t limit) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + deadline;
  std::string line;
  std::array<char, 512> buffer{};
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return Error("timed out after " + formatSeconds(deadline));
    pollfd waiting{fd, POLLIN, 0};
    int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Error(std::strerror(errno));
    }
    if (ready == 0) continue;  // the deadline check above ends the wait
    // room never takes line past limit, and reaching limit without a line feed ends the read
    // below, so limit - line.size() stays positive here.
    size_t room = std::min(buffer.size(), limit - line.size());
    ssize_t got = ::recv(fd, buffer.data(), room, 0);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return Error(std::strerror(errno));
    }
    if (got == 0) return Error("connection closed before a line feed");
    std::string_view chunk(buffer.data(), static_cast<size_t>(got));
    // Bytes after the first line feed in the same chunk are dropped.
    if (size_t end = chunk.find('\n'); end != std::string_view::npos) {
      line.append(chunk.substr(0, end));
      return line;
    }
    line.append(chunk);
    if (line.size() >= limit) return Error("line exceeds " + std::to_string(limit) + " bytes");
  }
}

void handleHandoff(shell::ShellContext& ctx, UniqueFd connection) {
  auto line = readHandoffLine(connection.get(), kHandoffReadDeadline, kMaxHandoffLine);
  if (!line) {
    logLine("handoff: read: " + line.message());
    return;
  }
  std::string text(trimSpace(*line));
  switch (classifyHandoffLine(text)) {
    case HandoffKind::Link:
      applyPlayTokenLink(text);
      logLine("handoff: received talvo:// URI, waking frontend");
      ctx.emit("deep-link:ready", Json::object());
      break;
    case HandoffKind::Unknown:
      logLine("handoff: unknown payload, treating as wake: " + loggedPayload(text));
      break;
    case HandoffKind::Wake:
      logLine("handoff: plain wake ping, raising window");
      break;
  }
  ctx.showWindow();
  ctx.setKeepAbove(true);
  // The connection is closed before the stay-on-top pause, so the sender sees its close at once
  // rather than after kStayOnTop.
  connection.reset();
  std::this_thread::sleep_for(kStayOnTop);
  ctx.setKeepAbove(false);
}

}  // namespace talvo::identity
