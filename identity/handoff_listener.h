// The hand-off listener: a TCP port on 127.0.0.1, chosen by the system and
// published in "handoff.port" in the install root, on which other local
// processes pass "talvo:" links and wake requests to the running launcher.
// One task accepts; each connection is served on a task of its own
// (handoff_connection.h).
//
// Trust: only processes of the launcher's own user may hand over. Each
// accepted connection's peer socket is looked up in the kernel; a connection
// from another user (or one whose owner can't be proven) is closed unread.
// At most kMaxHandoffConnections are served at once; more are closed at once.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "base/result.h"
#include "base/unique_fd.h"
#include "shell/shell_context.h"

namespace talvo::identity {

inline constexpr int kMaxHandoffConnections = 8;

// Install root / "handoff.port": the port in decimal and a line feed, mode
// 0600.
std::filesystem::path handoffPortFile();

class HandoffListener {
 public:
  // Listens on 127.0.0.1, writes the port to `portFile` (creating its
  // directory, mode 0700, when missing; a failed write is logged and the
  // listener still runs), logs the port and starts the accept task. `ctx`
  // must outlive the listener. Errors: "handoff listen: <cause>".
  // The caller makes sure it is the one launcher of the user (it holds the
  // instance lock); startHandoffListener does.
  static Result<std::unique_ptr<HandoffListener>> start(shell::ShellContext& ctx,
                                                        const std::filesystem::path& portFile);

  // Stops accepting, removes the port file when it still names this
  // listener's port, and waits for the connections being served (each ends
  // within the read deadline and the stay-on-top time).
  ~HandoffListener();
  HandoffListener(const HandoffListener&) = delete;
  HandoffListener& operator=(const HandoffListener&) = delete;

  int port() const { return port_; }

 private:
  HandoffListener(shell::ShellContext& ctx, UniqueFd socket, int port, std::filesystem::path portFile);
  void acceptLoop();
  void serve(UniqueFd connection);
  void served();

  shell::ShellContext& ctx_;
  UniqueFd socket_;
  int port_;
  std::filesystem::path portFile_;
  std::atomic<bool> stopping_{false};
  std::thread acceptTask_;
  std::mutex servingMu_;  // guards serving_
  std::condition_variable servingDone_;
  int serving_ = 0;  // connection tasks still running
};

// The start-up step: takes the instance lock (when this process does not
// hold it already) and opens a listener on handoffPortFile(). The caller
// keeps the listener alive. Errors: "handoff listen: another launcher holds
// the instance lock" and those of start().
Result<std::unique_ptr<HandoffListener>> startHandoffListener(shell::ShellContext& ctx);

}  // namespace talvo::identity
