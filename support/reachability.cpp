/*
 * Resolves the probe target, then tries each resolved address in turn with a non-blocking connect.
 * All attempts share one deadline measured from the start of the call. The result is either the
 * elapsed time of the first success or the last attempt's failure.
 */
#include "support/reachability.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/unique_fd.h"
#include "service/probe_routing.h"

namespace talvo::support {
namespace {

using Clock = std::chrono::steady_clock;

struct AddressFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// One connection attempt until `deadline`: empty when it opened, else why not.
std::string connectOnce(const addrinfo& address, Clock::time_point deadline) {
  // Non-blocking, so connect returns at once and the wait below can be bounded by the deadline.
  UniqueFd socket(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol));
  if (socket.get() < 0) return std::strerror(errno);
  if (::connect(socket.get(), address.ai_addr, address.ai_addrlen) == 0) return {};
  if (errno != EINPROGRESS) return std::strerror(errno);
  for (;;) {
    // Recomputed on each pass so a poll interrupted by a signal resumes with only the time left;
    // less than one whole millisecond left counts as timed out.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return "i/o timeout";
    pollfd wait{socket.get(), POLLOUT, 0};
    int ready = ::poll(&wait, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return std::strerror(errno);
    if (ready == 0) return "i/o timeout";
    int failure = 0;
    socklen_t length = sizeof failure;
    // A writable socket only shows the attempt finished; SO_ERROR holds whether it succeeded.
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &failure, &length) != 0) return std::strerror(errno);
    return failure == 0 ? std::string() : std::string(std::strerror(failure));
  }
}

}  // namespace

std::string pingHost(const std::string& host, uint16_t port, std::chrono::milliseconds timeout) {
  Clock::time_point start = Clock::now();
  Clock::time_point deadline = start + timeout;
  service::ProbeTarget target = service::probeTarget(host, port);
  std::string where = host + ":" + std::to_string(port);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Resolves the routed target, while messages name the host and port the caller gave.
  int resolved = ::getaddrinfo(target.host.c_str(), std::to_string(target.port).c_str(), &hints, &found);
  if (resolved != 0) return "unreachable: dial tcp " + where + ": lookup " + host + ": " + gai_strerror(resolved);
  std::unique_ptr<addrinfo, AddressFree> addresses(found);

  // Kept only when resolution yields no address at all; otherwise the last attempt's cause
  // replaces it.
  std::string failure = "no address";
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    failure = connectOnce(*address, deadline);
    if (failure.empty()) {
      auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      return std::to_string(elapsed) + "ms";
    }
    // Later addresses are not tried once the shared deadline has passed.
    if (Clock::now() >= deadline) break;
  }
  return "unreachable: dial tcp " + where + ": " + failure;
}

}  // namespace talvo::support
