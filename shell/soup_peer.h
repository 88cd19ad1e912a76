// The door of our libsoup loopback servers (the Spotify sign-in's return
// address, the development web forwarder): a connection is served only when
// the process at its other end runs as this user.
#pragma once

#include <functional>
#include <string>

typedef struct _SoupServer SoupServer;
typedef struct _GSocketConnection GSocketConnection;

namespace talvo::shell {

// Hands `connection`, just accepted on a loopback listener, to `server` when
// its peer runs as this user; otherwise closes it unread. A refusal or a
// failure is one `log` line starting with `who`.
void serveSameUserConnection(SoupServer* server, GSocketConnection* connection, const std::string& who,
                             const std::function<void(const std::string&)>& log);

}  // namespace talvo::shell
