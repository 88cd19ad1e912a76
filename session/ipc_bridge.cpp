/*
 * Runs the loopback bridge. startIPCBridge opens a listener on a port the kernel picks and starts
 * the ticker and the accept loop. launchCredentials gives each launch a fresh token. acceptIPC
 * hands each connection from the launcher's own user to handleIPCConnection on a task of its own.
 * That handler reads one hello, spends the token, then decodes log lines, emitting each one and
 * queueing it through queueRecord. Queued records leave through flushLogs, which is called by the
 * ticker, at a stream's end and by the flushWhileFull tasks that queueRecord starts.
 */
#include "session/ipc_bridge.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "app/config/launcher_log.h"
#include "base/detached_task.h"
#include "base/random.h"
#include "base/socket_owner.h"
#include "base/time_format.h"
#include "base/unique_fd.h"
#include "session/line_reader.h"
#include "session/log_ingest.h"

namespace talvo::session {
namespace {

std::string peerAddress(const sockaddr_in& address) {
  char host[INET_ADDRSTRLEN] = "?";
  ::inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
  return std::string(host) + ":" + std::to_string(ntohs(address.sin_port));
}

// Probes start after 30 idle seconds and repeat every 30 seconds, so a peer that vanishes without
// closing ends the reads that have no deadline.
void keepAlive(int fd) {
  int on = 1;
  int period = 30;
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &period, sizeof period);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &period, sizeof period);
}

Result<std::string> newToken() {
  auto bytes = randomBytes(32);
  if (!bytes) return Error("ipc token: random source failed");
  return hexEncode(*bytes);
}

Result<std::pair<int, int>> listenLoopback() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Error(std::string("ipc listen: ") + std::strerror(errno));
  // Zeroed, so sin_port is 0 and bind lets the kernel choose a free port; getsockname then reads
  // that port back into the same struct.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // errno is copied before close, which may overwrite it.
    std::string cause = std::strerror(errno);
    ::close(fd);
    return Error("ipc listen: " + cause);
  }
  return std::make_pair(fd, static_cast<int>(ntohs(address.sin_port)));
}

// Equal lengths, then every byte compared whatever the first difference:
// the time taken tells a peer nothing about how much of a guess was right.
bool sameToken(const std::string& offered, const std::string& expected) {
  // An empty expected token never matches, so once a hello has spent token_, every later hello
  // fails until launchCredentials sets a new token.
  return !expected.empty() && offered.size() == expected.size() &&
         CRYPTO_memcmp(offered.data(), expected.data(), expected.size()) == 0;
}

// Whether the peer of an accepted connection runs as the launcher's user;
// logs a refusal. Nothing of the peer's is read before this.
bool peerIsOurUser(int fd, const std::string& peer) {
  auto owner = loopbackPeerOwner(fd);
  if (!owner) {
    logLine("ipc: refused " + peer + ": " + owner.message());
    return false;
  }
  if (*owner != ::geteuid()) {
    logLine("ipc: refused " + peer + ", a connection from another user (uid " + std::to_string(*owner) + ")");
    return false;
  }
  return true;
}

}  // namespace

IpcBridge::IpcBridge(Hooks hooks) : hooks_(std::move(hooks)) {}

Status IpcBridge::startIPCBridge() {
  std::lock_guard lock(bridgeMu_);
  if (started_) return okStatus();
  auto token = newToken();
  if (!token.ok()) return token.error();
  auto listening = listenLoopback();
  if (!listening.ok()) return listening.error();
  int listener = listening->first;
  // The ticker first: it only flushes what is pending, so it may run on even
  // if the accept loop then can't start.
  if (!tickerStarted_) {
    // tickerStarted_ stays true across a failed call, so a retry after the accept task failed does
    // not start a second ticker.
    if (Status ticking = startDetachedTask([self = shared_from_this()] { self->flushLogLoop(); }); !ticking) {
      ::close(listener);
      return ticking.error().wrap("ipc listen");
    }
    tickerStarted_ = true;
  }
  if (Status accepting = startDetachedTask([self = shared_from_this(), listener] { self->acceptIPC(listener); });
      !accepting) {
    ::close(listener);
    return accepting.error().wrap("ipc listen");
  }
  // State is stored only once both tasks run: a failed call leaves started_ false, so the next
  // call makes a new token and a new listener.
  listener_ = listener;
  port_ = listening->second;
  token_ = std::move(*token);
  started_ = true;
  logLine("ipc: listening on 127.0.0.1:" + std::to_string(port_));
  return okStatus();
}

std::optional<BridgeCredentials> IpcBridge::launchCredentials() {
  // Replacing token_ makes any earlier unspent token fail its hello, while a client already past
  // its hello keeps streaming.
  auto token = newToken();
  std::lock_guard lock(bridgeMu_);
  if (!started_ || port_ == 0 || !token.ok()) return std::nullopt;
  token_ = std::move(*token);
  return BridgeCredentials{port_, token_};
}

std::string IpcBridge::sessionUUID() const {
  std::lock_guard lock(logMu_);
  return sessionUUID_;
}

size_t IpcBridge::pendingCount() const {
  std::lock_guard lock(logMu_);
  return pending_.size();
}

int IpcBridge::port() const {
  std::lock_guard lock(bridgeMu_);
  return port_;
}

void IpcBridge::acceptIPC(int listener) {
  while (true) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EBADF || errno == EINVAL) return;  // the listener was closed
      logLine(std::string("ipc: accept error: ") + std::strerror(errno));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // out of descriptors: don't spin
      continue;
    }
    // Every continue below leaves with `connection` still owning the descriptor, so it is never
    // handed to a task.
    UniqueFd connection(fd);
    std::string address = peerAddress(peer);
    if (!peerIsOurUser(connection.get(), address)) continue;
    // fetch_add returns the count from before this connection: with 16 already waiting it returns
    // 16, so the 17th undoes its increment and is turned away.
    if (waitingForHello_.fetch_add(1) >= kMaxWaitingForHello) {
      waitingForHello_.fetch_sub(1);
      logLine("ipc: " + std::to_string(kMaxWaitingForHello) + " connections already wait for a hello; closed " +
              address);
      continue;
    }
    keepAlive(connection.get());
    // If the task can't start, the counter is undone here, because handleIPCConnection never runs
    // to do it.
    Status started = startDetachedTask([self = shared_from_this(), connection = std::move(connection), address] {
      self->handleIPCConnection(connection.get(), address);
    });
    if (!started) {
      waitingForHello_.fetch_sub(1);
      logLine("ipc: closed " + address + ": " + started.message());
    }
  }
}

void IpcBridge::writeIPC(int fd, const ipcMsg& message) {
  std::string line = encodeIpcLine(message);
  // MSG_NOSIGNAL turns a write to a peer that has already closed into an error return instead of a
  // SIGPIPE, which by default ends the process.
  ssize_t ignored = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
  (void)ignored;
}

void IpcBridge::handleIPCConnection(int fd, const std::string& peer) {
  logLine("ipc: client connected from " + peer);
  LineReader reader(fd);
  auto hello = reader.next(kHelloLineBytes, std::chrono::steady_clock::now() + hooks_.helloDeadline);
  waitingForHello_.fetch_sub(1);  // past the hello, whatever comes of it
  if (hello.outcome == LineReader::Outcome::TimedOut || hello.outcome == LineReader::Outcome::Failed ||
      hello.outcome == LineReader::Outcome::End) {
    logLine("ipc: hello read failed: " + (hello.error.empty() ? std::string("end of stream") : hello.error));
    return;
  }
  if (hello.outcome == LineReader::Outcome::Unterminated) {
    logLine("ipc: hello read failed: end of stream before a newline");
    return;
  }
  std::optional<ipcMsg> message;
  // Only a whole line is decoded; a TooLong hello leaves message empty and gets the malformed
  // answer.
  if (hello.outcome == LineReader::Outcome::Line) message = decodeIpcMsg(hello.line);
  if (!message || message->Type != "hello") {
    logLine("ipc: malformed hello (content omitted)");
    writeIPC(fd, ipcMsg{.Type = "hello-err", .Reason = "malformed hello"});
    return;
  }
  {
    // The check and the clear happen under one lock, so only one of two connections offering the
    // same token gets through.
    std::unique_lock lock(bridgeMu_);
    if (!sameToken(message->Token, token_)) {
      lock.unlock();
      logLine("ipc: token mismatch from " + peer);
      writeIPC(fd, ipcMsg{.Type = "hello-err", .Reason = "bad token"});
      return;
    }
    token_.clear();  // one handshake per token
  }
  {
    std::lock_guard lock(logMu_);
    // Each accepted hello replaces the session id that flushLogs puts on its batches.
    sessionUUID_ = message->SessionUUID;
  }
  std::int64_t userId = hooks_.signedInUserId ? hooks_.signedInUserId() : 0;
  writeIPC(fd, ipcMsg{.Type = "hello-ok", .UserID = userId});
  logLine("ipc: handshake ok, streaming log messages");
  if (hooks_.emit) hooks_.emit("ipc:status", Json{{"connected", true}});

  size_t skipped = 0;
  while (true) {
    auto read = reader.next(kLogLineBytes, std::nullopt);
    if (read.outcome == LineReader::Outcome::TooLong) {
      ++skipped;
      continue;
    }
    // A last record cut off by the end of the stream is still a record.
    if (read.outcome != LineReader::Outcome::Line && read.outcome != LineReader::Outcome::Unterminated) break;
    if (read.line.empty()) continue;
    auto record = decodeIpcMsg(read.line);
    if (!record || record->Type != "log") continue;
    // The event goes out first because queueRecord takes the record by move and may block while
    // the list is full.
    if (hooks_.emit) hooks_.emit("ipc:log", Json(*record));
    queueRecord(std::move(*record));
  }
  if (skipped > 0) logLine("ipc: skipped " + std::to_string(skipped) + " log lines over 1 MiB from " + peer);
  // The flush runs on its own task, so the records of an ended stream need not wait for the
  // ticker.
  if (Status flushing = startDetachedTask([self = shared_from_this()] { self->flushLogs(); }); !flushing) {
    logLine("ipc: flush at the stream's end: " + flushing.message() + " (the ticker sends the records)");
  }
  logLine("ipc: stream closed (" + peer + ")");
  if (hooks_.emit) hooks_.emit("ipc:status", Json{{"connected", false}});
}

void IpcBridge::queueRecord(ipcMsg message) {
  bool flushNow = false;
  {
    std::unique_lock lock(logMu_);
    // While flushes are sending, a full list makes this reader wait for them
    // rather than drop records; the client's writes then wait in turn. Only
    // when nothing can be sent do the oldest records go.
    drained_.wait(lock, [&] { return pending_.size() < kMaxPendingRecords || thresholdFlushes_ == 0; });
    pending_.push_back(std::move(message));
    if (pending_.size() > kMaxPendingRecords) {
      pending_.pop_front();
      ++droppedSinceLog_;
    }
    // Example: the 100th pending record starts the first flush, and each later record starts
    // another while 100 or more wait, until four are running.
    if (pending_.size() >= kFlushThreshold && thresholdFlushes_ < kMaxThresholdFlushes) {
      ++thresholdFlushes_;
      flushNow = true;
    }
  }
  if (!flushNow) return;
  if (Status flushing = startDetachedTask([self = shared_from_this()] { self->flushWhileFull(); }); !flushing) {
    {
      // Without this undo, a reader blocked on a full list would keep waiting on a flush that
      // never runs.
      std::lock_guard lock(logMu_);
      --thresholdFlushes_;
    }
    drained_.notify_all();
    logLine("ipc: flush at " + std::to_string(kFlushThreshold) + " records: " + flushing.message());
  }
}

void IpcBridge::flushWhileFull() {
  while (true) {
    bool sent = flushLogs();
    std::lock_guard lock(logMu_);
    // Ends when a send failed or found nothing, or when fewer than kFlushThreshold records built
    // up during the send.
    if (!sent || pending_.size() < kFlushThreshold) {
      --thresholdFlushes_;
      drained_.notify_all();
      return;
    }
  }
}

void IpcBridge::flushLogLoop() {
  while (true) {
    // The sleep comes first, so the first flush happens one flushInterval after the start.
    std::this_thread::sleep_for(hooks_.flushInterval);
    flushLogs();
  }
}

bool IpcBridge::flushLogs() {
  std::string token = hooks_.bearerToken ? hooks_.bearerToken() : std::string();
  std::vector<ipcMsg> batch;
  std::string session;
  size_t dropped = 0;
  {
    std::lock_guard lock(logMu_);
    // The dropped count is taken on every call, even when nothing can be sent, so drops are
    // reported whatever the sign-in state.
    dropped = std::exchange(droppedSinceLog_, 0);
    // When no one is signed in or no session id is known yet, the records stay pending and false
    // ends any flushWhileFull task.
    if (!pending_.empty() && !token.empty() && !sessionUUID_.empty()) {
      batch.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
      pending_.clear();
      session = sessionUUID_;
    }
  }
  drained_.notify_all();
  if (dropped > 0) {
    logLine("ipc: dropped the " + std::to_string(dropped) + " oldest waiting log records (at most " +
            std::to_string(kMaxPendingRecords) + " wait)");
  }
  if (batch.empty()) return false;

  Json body = ingestBody(batch, session, rfc3339NanoUtc(std::chrono::system_clock::now()));
  Status sent = hooks_.sendIngest ? hooks_.sendIngest(body, token) : Status(Error("no ingest endpoint"));
  if (sent.ok()) {
    logLine("log-ingest: flushed " + std::to_string(batch.size()) + " entries");
    return true;
  }
  {
    std::lock_guard lock(logMu_);
    // Records queued while the request ran are passed to requeueAfterFailure together with the
    // failed batch, and its result becomes the pending list.
    std::vector<ipcMsg> newer(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
    auto kept = requeueAfterFailure(std::move(batch), std::move(newer));
    pending_.assign(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  }
  logLine("log-ingest failed: " + sent.message());
  return false;
}

}  // namespace talvo::session
