// Which user owns a TCP socket on the loopback interface, asked of the kernel
// through its socket diagnostics (NETLINK_SOCK_DIAG, inet_diag). Loopback
// TCP has no peer credentials of its own; this is how a listener tells a
// peer of the same user from another user's program, and how a client tells
// its own user's listener from a stranger that took a remembered port.
//
// Both lookups fail closed: no answer, an unreadable answer or a socket that
// no live process holds any more is an error, never a uid.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "base/result.h"

namespace talvo {

// The owner of the socket at the other end of the connected loopback TCP
// socket `fd` (an accepted connection, or one this process connected). The
// peer must still hold its socket open: a socket already closed by its
// process (or a half-open one the kernel keeps alone) has no owner to prove.
// Errors: "peer lookup: <cause>".
Result<uid_t> loopbackPeerOwner(int fd);

// The owner of the socket listening on 127.0.0.1:`port` (or on every IPv4
// address at that port). Errors: "listener lookup: <cause>", among them
// "listener lookup: nothing listens on port N" and, when sockets of several
// users listen there, "listener lookup: several owners on port N".
Result<uid_t> loopbackListenerOwner(uint16_t port);

}  // namespace talvo
