#include "identity/handoff_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "app/atomic_file.h"
#include "app/launcher_log.h"
#include "base/paths.h"
#include "identity/handoff_connection.h"

namespace talvo::identity {
namespace {

Result<UniqueFd> listenOnLoopback() {
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return Error(errnoText());
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
  ::mkdir(portFile.parent_path().c_str(), 0755);
  // The atomic write leaves the file with mode 0600.
  return writeLauncherFile(portFile, std::to_string(port) + "\n");
}

}  // namespace

std::filesystem::path handoffPortFile() { return installRoot() / "handoff.port"; }

Result<std::unique_ptr<HandoffListener>> HandoffListener::start(shell::ShellContext& ctx,
                                                                const std::filesystem::path& portFile) {
  auto socket = listenOnLoopback();
  if (!socket) return socket.error().wrap("handoff listen");
  auto port = boundPort(socket->get());
  if (!port) return port.error().wrap("handoff listen");

  if (Status written = writePortFile(portFile, *port); !written) {
    logLine("handoff: port-file write failed: " + written.message());
  }
  logLine("handoff: listening on 127.0.0.1:" + std::to_string(*port));

  std::unique_ptr<HandoffListener> listener(new HandoffListener(ctx, std::move(*socket), *port));
  try {
    listener->acceptTask_ = std::thread(&HandoffListener::acceptLoop, listener.get());
  } catch (const std::system_error& failure) {
    return Error(std::string("handoff listen: ") + failure.what());
  }
  return listener;
}

HandoffListener::HandoffListener(shell::ShellContext& ctx, UniqueFd socket, int port)
    : ctx_(ctx), socket_(std::move(socket)), port_(port) {}

HandoffListener::~HandoffListener() {
  stopping_ = true;
  // Shutting the listening socket down wakes the blocked accept.
  ::shutdown(socket_.get(), SHUT_RDWR);
  if (acceptTask_.joinable()) acceptTask_.join();
  std::unique_lock lock(servingMu_);
  servingDone_.wait(lock, [this] { return serving_ == 0; });
}

void HandoffListener::acceptLoop() {
  while (!stopping_) {
    UniqueFd connection(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection) {
      serve(std::move(connection));
      continue;
    }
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
    ++serving_;
  }
  auto task = [this](UniqueFd fd) {
    handleHandoff(ctx_, std::move(fd));
    std::lock_guard lock(servingMu_);
    --serving_;
    servingDone_.notify_all();
  };
  try {
    std::thread(task, std::move(connection)).detach();
  } catch (const std::system_error& failure) {
    logLine(std::string("handoff: accept error: ") + failure.what());
    std::lock_guard lock(servingMu_);
    --serving_;
    servingDone_.notify_all();
  }
}

Result<std::unique_ptr<HandoffListener>> startHandoffListener(shell::ShellContext& ctx) {
  return HandoffListener::start(ctx, handoffPortFile());
}

}  // namespace talvo::identity
