// The client bridge: a loopback listener the game client connects to, proves
// itself with a one-time token, and streams its log records over. Records go
// to the page as "ipc:log" events and in batches to the services.
//
// Threads: startIPCBridge starts the accept loop and the 10-second flush
// ticker; each connection runs on a task of its own; flushes at a stream's
// end run on tasks of their own, and so do the flushes at 100 pending
// records, of which at most kMaxThresholdFlushes run at a time. Every task holds a
// reference to the bridge, so it lives as long as any of them (in the
// launcher, for the whole process). Make it with std::make_shared.
//
// Locks: bridgeMu_ guards the listener, token, port and started flag; logMu_
// guards the session UUID, the pending records and the dropped count. They
// are never held together, and neither is held while a request runs or an
// event is sent.
//
// Trust: only processes of the launcher's own user may connect; each
// accepted connection's peer socket is looked up in the kernel and a
// connection from another user (or one whose owner can't be proven) is closed
// unread. The token is compared in constant time.
//
// Bounds a local peer can't get past: at most kMaxWaitingForHello connections
// wait for their hello (more are closed at once); a task that can't be
// started closes its one connection (or skips its one flush); the hello line is at most
// kHelloLineBytes and must arrive within the hello deadline; a record line is
// at most kLogLineBytes (longer ones are skipped unread, never buffered
// whole); at most kMaxPendingRecords records wait. When that many wait while
// flushes are sending, the connection stops reading until they have taken
// them (the client's writes wait); when nothing can be sent, the oldest go.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "session/ipc_message.h"

namespace talvo::session {

inline constexpr size_t kHelloLineBytes = 4096;
inline constexpr size_t kLogLineBytes = 1024 * 1024;
inline constexpr size_t kFlushThreshold = 100;
inline constexpr int kMaxWaitingForHello = 16;
// How many flushes started by the threshold may send at the same time. A
// flood keeps this many requests going, each taking every record waiting at
// its start, instead of one request per record past the threshold.
inline constexpr int kMaxThresholdFlushes = 4;

// What the launch passes to the client: "-Dtalvo.ipcPort" and "-Dtalvo.ipcToken".
struct BridgeCredentials {
  int port = 0;
  std::string token;
};

class IpcBridge : public std::enable_shared_from_this<IpcBridge> {
 public:
  struct Hooks {
    std::function<std::string()> bearerToken;      // the session's token; empty when signed out
    std::function<std::int64_t()> signedInUserId;  // 0 when signed out
    // Sends one ingest body with the token; the error text as the request layer words it.
    std::function<Status(const Json& body, const std::string& token)> sendIngest;
    std::function<void(const std::string& event, const Json& payload)> emit;
    std::chrono::milliseconds helloDeadline{5000};
    std::chrono::milliseconds flushInterval{10000};
  };

  explicit IpcBridge(Hooks hooks);
  IpcBridge(const IpcBridge&) = delete;
  IpcBridge& operator=(const IpcBridge&) = delete;

  // Opens the listener and starts the background tasks; once running, a call
  // succeeds and does nothing. After a failure the next call tries again.
  Status startIPCBridge();

  // A fresh one-time token for the next client, with the port; nothing when
  // no bridge runs. Every launch gets its own token, so a second game in the
  // same launcher process can connect; a client already streaming stays.
  std::optional<BridgeCredentials> launchCredentials();

  // The game session id announced by the last accepted hello ("" before).
  std::string sessionUUID() const;

  // Sends what is pending, when someone is signed in and a session id is
  // known; true when a batch went out.
  bool flushLogs();

  size_t pendingCount() const;
  int port() const;

 private:
  void acceptIPC(int listener);
  void handleIPCConnection(int fd, const std::string& peer);
  void flushLogLoop();
  // A flush that reaching kFlushThreshold starts: it sends again while the
  // threshold is reached; at most kMaxThresholdFlushes run at a time.
  void flushWhileFull();
  void queueRecord(ipcMsg message);
  static void writeIPC(int fd, const ipcMsg& message);

  Hooks hooks_;

  mutable std::mutex bridgeMu_;
  int listener_ = -1;
  std::string token_;  // 64 hex digits; empty once a hello used it
  int port_ = 0;
  bool started_ = false;
  bool tickerStarted_ = false;

  std::atomic<int> waitingForHello_{0};  // accepted connections whose hello is not read yet

  mutable std::mutex logMu_;
  std::string sessionUUID_;
  std::deque<ipcMsg> pending_;
  size_t droppedSinceLog_ = 0;
  int thresholdFlushes_ = 0;         // flushWhileFull tasks running
  std::condition_variable drained_;  // pending_ shrank or a threshold flush ended
};

}  // namespace talvo::session
