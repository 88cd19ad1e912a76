#include "base/socket_owner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/unique_fd.h"

namespace talvo {
namespace {

struct DiagRequest {
  nlmsghdr header;
  inet_diag_req_v2 body;
};

// What the kernel said about one socket.
struct DiagSocket {
  uid_t uid;
  unsigned inode;  // 0 when no process holds the socket any more
  int family;
  in6_addr source;  // for IPv4 the address is in the first four bytes
  uint16_t sourcePort;
};

Result<UniqueFd> openDiagSocket() {
  UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!fd) return Error(errnoText());
  // The kernel answers at once; a bound keeps a confused kernel from hanging us.
  timeval limit{1, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return fd;
}

Status sendRequest(int fd, const DiagRequest& request) {
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  while (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0) {
    if (errno != EINTR) return Error(errnoText());
  }
  return okStatus();
}

// Reads answers until the one to a single lookup, or the end of a dump.
// Sockets go to `found`; a kernel error ends the read with its text.
Status readAnswers(int fd, bool dump, std::vector<DiagSocket>& found) {
  alignas(nlmsghdr) char buffer[16384];
  while (true) {
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error(errno == EAGAIN ? std::string("no answer from the kernel") : errnoText());
    }
    if (got == 0) return Error("no answer from the kernel");
    auto length = static_cast<unsigned>(got);
    for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, length);
         message = NLMSG_NEXT(message, length)) {
      if (message->nlmsg_type == NLMSG_DONE) return okStatus();
      if (message->nlmsg_type == NLMSG_ERROR) {
        if (message->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return Error("truncated kernel error");
        int error = -static_cast<nlmsgerr*>(NLMSG_DATA(message))->error;
        if (error == ENOENT) return okStatus();  // no such socket: nothing found
        return Error(errnoText(error));
      }
      if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
      if (message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return Error("truncated kernel answer");
      const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
      DiagSocket entry{socket->idiag_uid, socket->idiag_inode, socket->idiag_family, {}, ntohs(socket->id.idiag_sport)};
      std::memcpy(&entry.source, socket->id.idiag_src, sizeof entry.source);
      found.push_back(entry);
      if (!dump) return okStatus();
    }
  }
}

Result<std::vector<DiagSocket>> ask(const DiagRequest& request, bool dump) {
  auto fd = openDiagSocket();
  if (!fd) return fd.error();
  if (Status sent = sendRequest(fd->get(), request); !sent) return sent.error();
  std::vector<DiagSocket> found;
  if (Status read = readAnswers(fd->get(), dump, found); !read) return read.error();
  return found;
}

DiagRequest requestFor(uint8_t family, uint16_t flags, uint32_t states) {
  DiagRequest request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = flags;
  request.body.sdiag_family = family;
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = states;
  request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  return request;
}

Result<sockaddr_in> address(int fd, bool peer) {
  sockaddr_in where{};
  socklen_t length = sizeof where;
  int done = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&where), &length)
                  : ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length);
  if (done != 0) return Error(errnoText());
  if (where.sin_family != AF_INET) return Error("not an IPv4 socket");
  return where;
}

// Would a connection to 127.0.0.1 reach a listener bound to this address?
bool reachesLoopback(const DiagSocket& socket) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&socket.source);
  if (socket.family == AF_INET) {
    uint32_t v4;
    std::memcpy(&v4, bytes, sizeof v4);
    return v4 == htonl(INADDR_LOOPBACK) || v4 == htonl(INADDR_ANY);
  }
  static const unsigned char mappedLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
  return IN6_IS_ADDR_UNSPECIFIED(&socket.source) || std::memcmp(bytes, mappedLoopback, 16) == 0;
}

}  // namespace

Result<uid_t> loopbackPeerOwner(int fd) {
  auto local = address(fd, false);
  if (!local) return local.error().wrap("peer lookup");
  auto remote = address(fd, true);
  if (!remote) return remote.error().wrap("peer lookup");
  if (remote->sin_addr.s_addr != htonl(INADDR_LOOPBACK)) return Error("peer lookup: not a loopback peer");

  // The peer's socket has the peer's address as its source.
  DiagRequest request = requestFor(AF_INET, NLM_F_REQUEST, ~0u);
  request.body.id.idiag_src[0] = remote->sin_addr.s_addr;
  request.body.id.idiag_sport = remote->sin_port;
  request.body.id.idiag_dst[0] = local->sin_addr.s_addr;
  request.body.id.idiag_dport = local->sin_port;
  auto found = ask(request, false);
  if (!found) return found.error().wrap("peer lookup");
  if (found->empty()) return Error("peer lookup: no such socket");
  const DiagSocket& peer = found->front();
  // Without an inode the kernel keeps the socket alone (closed by its
  // process, or a connection not yet set up) and reports no real owner.
  if (peer.inode == 0) return Error("peer lookup: the peer no longer holds its socket");
  return peer.uid;
}

Result<uid_t> loopbackListenerOwner(uint16_t port) {
  std::optional<uid_t> owner;
  // IPv6 listeners on every address take IPv4 connections too.
  for (uint8_t family : {uint8_t{AF_INET}, uint8_t{AF_INET6}}) {
    DiagRequest request = requestFor(family, NLM_F_REQUEST | NLM_F_DUMP, 1u << TCP_LISTEN);
    request.body.id.idiag_sport = htons(port);
    auto found = ask(request, true);
    if (!found) return found.error().wrap("listener lookup");
    for (const DiagSocket& socket : *found) {
      if (socket.sourcePort != port || !reachesLoopback(socket) || socket.inode == 0) continue;
      if (owner && *owner != socket.uid) {
        return Error("listener lookup: several owners on port " + std::to_string(port));
      }
      owner = socket.uid;
    }
  }
  if (!owner) return Error("listener lookup: nothing listens on port " + std::to_string(port));
  return *owner;
}

}  // namespace talvo
