/*
 * Lets a second start of the launcher pass its link or a wake request to the running one over a
 * loopback TCP connection. handOffToRunningInstance first tries the instance lock. Only when
 * another process holds it does it build the message and retry deliverHandoff every 100 ms until
 * the deadline. deliverHandoff reads the port file, checks through the kernel that the listener on
 * that port belongs to this user, connects without blocking, sends one line and waits for the peer
 * to close without answering.
 */
#include "identity/handoff_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "app/config/launcher_log.h"
#include "base/socket_owner.h"
#include "base/unique_fd.h"
#include "identity/handoff_connection.h"
#include "identity/handoff_listener.h"
#include "identity/instance_lock.h"
#include "identity/play_token.h"

namespace talvo::identity {
namespace {

Result<int> readPort(const std::filesystem::path& portFile) {
  std::ifstream in(portFile);
  if (!in) return Error("no port file");
  std::string text;
  std::getline(in, text);
  char* end = nullptr;
  long port = std::strtol(text.c_str(), &end, 10);
  // The whole first line must be a decimal in 1..65535: "8080" gives 8080, while "8080x" leaves
  // end short of the NUL, and "" and "0" fail the other checks.
  if (text.empty() || *end != '\0' || port < 1 || port > 65535) return Error("malformed port file");
  return static_cast<int>(port);
}

// Waits for `events` on `fd` for at most `timeout`; false on time-out.
Result<bool> waitFor(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd waiting{fd, events, 0};
  while (true) {
    int ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
    // True when poll reports the descriptor ready, false when the timeout passed with nothing;
    // after EINTR the wait restarts with the full timeout.
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return Error(errnoText(errno));
  }
}

Result<UniqueFd> connectLoopback(int port) {
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket) return Error(errnoText(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  // The socket is non-blocking, so connect usually returns EINPROGRESS; writability then marks the
  // end of the attempt, and SO_ERROR tells whether it succeeded.
  if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    if (errno != EINPROGRESS) return Error(errnoText(errno));
    auto writable = waitFor(socket.get(), POLLOUT, kHandoffConnectTimeout);
    if (!writable) return writable.error();
    if (!*writable) return Error("connect timed out");
    int err = 0;
    socklen_t length = sizeof(err);
    ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &err, &length);
    if (err != 0) return Error(errnoText(err));
  }
  return socket;
}

Status sendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end the
    // process.
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // On a full send buffer the loop waits for room, up to the connect timeout, then sends the
    // rest from offset sent.
    if (n < 0 && errno == EAGAIN) {
      auto writable = waitFor(fd, POLLOUT, kHandoffConnectTimeout);
      if (!writable) return writable.error();
      if (!*writable) return Error("send timed out");
      continue;
    }
    return Error(errnoText(errno));
  }
  return okStatus();
}

// The launcher reads the line and closes without a word: end of stream (or a
// reset) within the time-out is its answer.
Status awaitClose(int fd) {
  auto readable = waitFor(fd, POLLIN, kHandoffCloseTimeout);
  if (!readable) return readable.error();
  if (!*readable) return Error("no close within " + std::to_string(kHandoffCloseTimeout.count()) + "ms");
  char byte = 0;
  ssize_t n = ::recv(fd, &byte, 1, 0);
  if (n == 0 || (n < 0 && errno == ECONNRESET)) return okStatus();
  // Any byte received means the peer speaks back, which the listener never does, so it is not
  // taken for one.
  if (n > 0) return Error("the peer answered");
  return Error(errnoText(errno));
}

}  // namespace

std::string handoffMessageForArgs(const std::vector<std::string>& args) {
  auto link = firstTalvoLink(args);
  // A link of kMaxHandoffLine bytes or more could not arrive with its line feed within the
  // listener's limit. One holding CR or LF would split into several lines. Either way "wake" is
  // sent instead.
  if (!link || link->size() >= kMaxHandoffLine || link->find_first_of("\r\n") != std::string::npos) return "wake";
  return *link;
}

Status deliverHandoff(const std::filesystem::path& portFile, const std::string& message) {
  auto port = readPort(portFile);
  if (!port) return port.error().wrap("no running launcher");
  // Another user may have taken a port our launcher left: nothing is sent
  // before the kernel says that the listener there is one of ours.
  auto owner = loopbackListenerOwner(static_cast<uint16_t>(*port));
  if (!owner) return owner.error().wrap("no running launcher");
  if (*owner != ::geteuid()) {
    return Error("not a launcher of this user: port " + std::to_string(*port) + " belongs to uid " +
                 std::to_string(*owner));
  }
  auto socket = connectLoopback(*port);
  if (!socket) return socket.error().wrap("no running launcher");
  if (Status sent = sendAll(socket->get(), message + "\n"); !sent) return sent.error().wrap("not a launcher");
  if (Status closed = awaitClose(socket->get()); !closed) return closed.error().wrap("not a launcher");
  return okStatus();
}

bool handOffToRunningInstance(const std::vector<std::string>& args) {
  return handOffToRunningInstance(args, handoffPortFile(), instanceLockFile());
}

bool handOffToRunningInstance(const std::vector<std::string>& args, const std::filesystem::path& portFile,
                              const std::filesystem::path& lockFile) {
  // A start that can take the lock is the only launcher of its user: whatever
  // a port file left behind names, nothing is sent anywhere.
  InstanceLock lock = claimInstanceLock(lockFile);
  if (lock == InstanceLock::Acquired) return false;
  // An unopenable lock file proves no other launcher, so this start goes on alone rather than
  // offer the message anywhere.
  if (lock == InstanceLock::Unavailable) {
    logLine("handoff: the instance lock can't be opened; starting a window of our own");
    return false;
  }

  // A running launcher (or one starting at this instant) holds the lock:
  // offer the message until it listens.
  std::string message = handoffMessageForArgs(args);
  // Only the kind of message is logged, never the link itself, which may carry a token.
  bool link = message != "wake";
  auto deadline = std::chrono::steady_clock::now() + kHandoffStartingWait;
  // first marks the first attempt, so only its failure is logged on the way; the last failure is
  // logged when giving up at the deadline.
  for (bool first = true;; first = false) {
    Status delivered = deliverHandoff(portFile, message);
    if (!delivered && first)
      logLine("handoff: waiting for the launcher holding the instance lock: " + delivered.message());
    if (delivered) {
      logLine(std::string("handoff: passed ") + (link ? "the talvo:// link" : "a wake request") +
              " to the running launcher; exiting");
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      logLine("handoff: the launcher holding the instance lock never answered; starting a window of our own: " +
              delivered.message());
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace talvo::identity
