/*
 * Runs the launcher's side of the hand-off: a loopback listener on a port the system chooses,
 * whose number goes to the port file for second starts to read. start binds, publishes the port
 * and runs acceptLoop on a thread. Each accepted connection from this user goes to serve, which
 * counts it under servingMu_ and hands it to a detached task. The destructor sets stopping_, shuts
 * the socket down, joins the accept thread, withdraws the port file and waits until serving_ is
 * zero, so no task outlives the listener.
 */
#include "identity/handoff_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "app/config/atomic_file.h"
#include "app/config/launcher_log.h"
#include "base/detached_task.h"
#include "base/paths.h"
#include "base/socket_owner.h"
#include "identity/handoff_connection.h"
#include "identity/instance_lock.h"

namespace talvo::identity {
namespace {

Result<UniqueFd> listenOnLoopback() {
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return Error(errnoText());
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; boundPort reads it back afterwards.
  address.sin_port = 0;
  if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return Error(errnoText());
  if (::listen(socket.get(), SOMAXCONN) != 0) return Error(errnoText());
  return socket;
}

Result<int> boundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return Error(errnoText());
  return static_cast<int>(ntohs(address.sin_port));
}

Status writePortFile(const std::filesystem::path& portFile, int port) {
  ::mkdir(portFile.parent_path().c_str(), 0700);
  // The atomic write leaves the file with mode 0600.
  return writeLauncherFile(portFile, std::to_string(port) + "\n");
}

// Removes the port file only while it names `port`: a launcher started since
// may have written its own.
void withdrawPortFile(const std::filesystem::path& portFile, int port) {
  std::ifstream in(portFile);
  std::string text;
  // text must equal the port exactly, for example "41234" for 41234; getline drops the line feed
  // written after it.
  if (!in || !std::getline(in, text) || text != std::to_string(port)) return;
  std::error_code ignored;
  std::filesystem::remove(portFile, ignored);
}

// Whether the peer of an accepted connection runs as this launcher's user;
// logs a refusal. Nothing of the peer's is read before this.
bool peerIsOurUser(int fd) {
  auto owner = loopbackPeerOwner(fd);
  if (!owner) {
    logLine("handoff: refused a connection: " + owner.message());
    return false;
  }
  if (*owner != ::geteuid()) {
    logLine("handoff: refused a connection from another user (uid " + std::to_string(*owner) + ")");
    return false;
  }
  return true;
}

}  // namespace

std::filesystem::path handoffPortFile() { return installRoot() / "handoff.port"; }

Result<std::unique_ptr<HandoffListener>> HandoffListener::start(shell::ShellContext& ctx,
                                                                const std::filesystem::path& portFile) {
  auto socket = listenOnLoopback();
  if (!socket) return socket.error().wrap("handoff listen");
  auto port = boundPort(socket->get());
  if (!port) return port.error().wrap("handoff listen");

  // After a failed write the listener still runs, but no second start can find it through the port
  // file; only the log records this.
  if (Status written = writePortFile(portFile, *port); !written) {
    logLine("handoff: port-file write failed: " + written.message());
  }
  logLine("handoff: listening on 127.0.0.1:" + std::to_string(*port));

  std::unique_ptr<HandoffListener> listener(new HandoffListener(ctx, std::move(*socket), *port, portFile));
  try {
    // The thread gets a raw pointer; the destructor joins it before the object goes away.
    listener->acceptTask_ = std::thread(&HandoffListener::acceptLoop, listener.get());
  } catch (const std::system_error& failure) {
    return Error(std::string("handoff listen: ") + failure.what());
  }
  return listener;
}

HandoffListener::HandoffListener(shell::ShellContext& ctx, UniqueFd socket, int port, std::filesystem::path portFile)
    : ctx_(ctx), socket_(std::move(socket)), port_(port), portFile_(std::move(portFile)) {}

HandoffListener::~HandoffListener() {
  stopping_ = true;
  // Shutting the listening socket down wakes the blocked accept.
  ::shutdown(socket_.get(), SHUT_RDWR);
  // Joining before the wait on serving_ means no new serve call can raise the count once the wait
  // has begun.
  if (acceptTask_.joinable()) acceptTask_.join();
  withdrawPortFile(portFile_, port_);
  std::unique_lock lock(servingMu_);
  servingDone_.wait(lock, [this] { return serving_ == 0; });
}

void HandoffListener::acceptLoop() {
  while (!stopping_) {
    UniqueFd connection(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection) {
      // A connection from another user is closed unread when connection leaves scope.
      if (peerIsOurUser(connection.get())) serve(std::move(connection));
      continue;
    }
    // The destructor's shutdown makes accept fail; while stopping_ is set, that failure means
    // stop, not an error to log.
    if (stopping_) break;
    if (errno == EINTR || errno == ECONNABORTED) continue;
    logLine("handoff: accept error: " + errnoText());
    // Out of descriptors or memory: give the system a moment instead of
    // spinning on the same error.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void HandoffListener::serve(UniqueFd connection) {
  {
    std::lock_guard lock(servingMu_);
    // Past the cap, the connection is closed unread by its UniqueFd on return.
    if (serving_ >= kMaxHandoffConnections) {
      logLine("handoff: " + std::to_string(kMaxHandoffConnections) + " connections already served; closed one");
      return;
    }
    ++serving_;
  }
  Status started = startDetachedTask([this, fd = std::move(connection)]() mutable {
    handleHandoff(ctx_, std::move(fd));
    served();
  });
  if (!started) {
    logLine("handoff: " + started.message());
    // When no task starts, the count taken above is given back here, so the destructor's wait can
    // still end.
    served();
  }
}

void HandoffListener::served() {
  std::lock_guard lock(servingMu_);
  --serving_;
  servingDone_.notify_all();
}

Result<std::unique_ptr<HandoffListener>> startHandoffListener(shell::ShellContext& ctx) {
  // Any answer but HeldElsewhere, Unavailable included, lets this process listen.
  if (claimInstanceLock(instanceLockFile()) == InstanceLock::HeldElsewhere) {
    return Error("handoff listen: another launcher holds the instance lock");
  }
  return HandoffListener::start(ctx, handoffPortFile());
}

}  // namespace talvo::identity
