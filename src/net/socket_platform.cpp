/*
 * Turns a socket address into its IP text and host-order port. A family other than AF_INET6 is
 * read as IPv4, so callers pass only those two.
 */
#include "net/socket_platform.hpp"

namespace skarvell::net {

std::pair<std::string, int> addressText(const sockaddr* sa) {
  char buf[INET6_ADDRSTRLEN + 1] = {};
  if (sa->sa_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(sa);
    inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
    return {buf, ntohs(a->sin6_port)};
  }
  const auto* a = reinterpret_cast<const sockaddr_in*>(sa);
  inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
  return {buf, ntohs(a->sin_port)};
}

}  // namespace skarvell::net
