#include "support/loopback.hpp"

#include <cstring>
#include <thread>

namespace skarvell::test {
namespace {

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(0x7f000001);
  a.sin_port = htons(static_cast<unsigned short>(port));
  return a;
}

int boundPort(net::NativeSocket s) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

}  // namespace

int freeLoopbackPort() {
  net::ensureSocketsReady();
  net::SocketHandle s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in a = loopback(0);
  if (::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 0;
  return boundPort(s.get());
}

bool waitForPort(int port, std::chrono::milliseconds limit) {
  net::ensureSocketsReady();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    net::SocketHandle s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in a = loopback(port);
    // Each try uses a new socket, since one whose connect failed can't be portably reused. A limit
    // of zero returns false without trying.
    if (::connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

BlackHole::BlackHole() {
  net::ensureSocketsReady();
  listener = net::SocketHandle(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in a = loopback(0);
  // An early return leaves isReady false.
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
  if (::listen(listener.get(), 0) != 0) return;
  portNumber = boundPort(listener.get());
  // Fill the accept queue; the listener never accepts, so later SYNs are dropped.
  for (auto& f : filler) {
    f = net::SocketHandle(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    net::setNonBlocking(f.get());
    sockaddr_in to = loopback(portNumber);
    ::connect(f.get(), reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  // The connects above don't block, so this pause gives their handshakes time to take up the
  // queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  isReady = true;
}

}  // namespace skarvell::test
