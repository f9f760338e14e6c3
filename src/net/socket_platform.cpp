#include "net/socket_platform.hpp"

#include <mutex>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace skarvell::net {

void ensureSocketsReady() {
#ifdef _WIN32
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
#endif
}

int lastSocketError() {
#ifdef _WIN32
  return WSAGetLastError();
#else
  return errno;
#endif
}

bool isWouldBlock(int err) {
#ifdef _WIN32
  return err == WSAEWOULDBLOCK;
#else
  return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
#endif
}

bool isInProgress(int err) {
#ifdef _WIN32
  return err == WSAEWOULDBLOCK || err == WSAEINPROGRESS;
#else
  return err == EINPROGRESS || err == EINTR;
#endif
}

void setNonBlocking(socket_t s) {
#ifdef _WIN32
  u_long on = 1;
  ioctlsocket(s, FIONBIO, &on);
#else
  const int flags = fcntl(s, F_GETFL, 0);
  fcntl(s, F_SETFL, flags | O_NONBLOCK);
#endif
}

void closeSocket(socket_t s) {
#ifdef _WIN32
  closesocket(s);
#else
  ::close(s);
#endif
}

WaitResult waitSocket(socket_t s, bool forWrite, std::chrono::milliseconds timeout) {
  if (timeout.count() < 0) timeout = std::chrono::milliseconds(0);
#ifdef _WIN32
  // select, unlike WSAPoll on older systems, reports a failed connect.
  fd_set rw, ex;
  FD_ZERO(&rw);
  FD_ZERO(&ex);
  FD_SET(s, &rw);
  FD_SET(s, &ex);
  timeval tv;
  tv.tv_sec = static_cast<long>(timeout.count() / 1000);
  tv.tv_usec = static_cast<long>((timeout.count() % 1000) * 1000);
  const int r = select(0, forWrite ? nullptr : &rw, forWrite ? &rw : nullptr, &ex, &tv);
#else
  pollfd p{};
  p.fd = s;
  p.events = forWrite ? POLLOUT : POLLIN;
  const long long ms = timeout.count();
  const int r = ::poll(&p, 1, ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms));
  if (r < 0 && errno == EINTR) return WaitResult::timeout;
#endif
  if (r < 0) return WaitResult::failed;
  return r == 0 ? WaitResult::timeout : WaitResult::ready;
}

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
