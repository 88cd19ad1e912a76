// The short-lived HTTP listener on 127.0.0.1 that receives the browser's
// return from a Spotify sign-in.
//
// It answers GET on one path through `handler` and 404 elsewhere. Like every
// loopback listener of the launcher it serves only the same user's
// processes: each accepted connection's peer socket is looked up in the
// kernel (base/socket_owner.h) and a stranger's connection is closed unread.
//
// The listener runs its own GLib main loop on a thread of its own, so it
// works with or without a window. It ends by itself `lifetime` after it
// started, or `linger` after the first request it served on the path; the
// destructor ends it at once and waits for the thread (and so for a handler
// still running). The handler runs on the listener's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/http.h"

namespace talvo::desktop {

class SpotifyLoopback {
 public:
  // Gets the request's query (without "?") and returns the answer.
  using Handler = std::function<shell::HttpResponse(const std::string& query)>;
  using Log = std::function<void(const std::string&)>;

  struct Options {
    uint16_t port = 0;  // 0: one the system picks
    std::string path;
    std::chrono::milliseconds lifetime{std::chrono::seconds(300)};
    std::chrono::milliseconds linger{750};
  };

  // Binds 127.0.0.1:`port` before returning, so a taken port is this call's
  // error: "listen on 127.0.0.1:N: <cause>".
  static Result<std::unique_ptr<SpotifyLoopback>> start(Options options, Handler handler, Log log);

  ~SpotifyLoopback();
  SpotifyLoopback(const SpotifyLoopback&) = delete;
  SpotifyLoopback& operator=(const SpotifyLoopback&) = delete;

  uint16_t port() const;
  // True once the listener has ended by itself (or was never running).
  bool ended() const;

  struct State;

 private:
  explicit SpotifyLoopback(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace talvo::desktop
