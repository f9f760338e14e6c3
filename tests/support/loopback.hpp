#pragma once
// Loopback helpers for tests: free ports, readiness, and a listener that
// never completes new connections (a black hole for dial time-outs).
#include <chrono>
#include <memory>

#include "net/socket_platform.hpp"

namespace skarvell::test {

// A TCP port on 127.0.0.1 that was free a moment ago.
int freeLoopbackPort();

// True once something accepts connections on 127.0.0.1:port, within limit.
bool waitForPort(int port, std::chrono::milliseconds limit = std::chrono::seconds(10));

// A listener whose accept queue is full: further connects hang until their
// time limit, as they would towards a black-holed address.
class BlackHole {
public:
  BlackHole();
  int port() const { return portNumber; }
  bool ready() const { return isReady; }

private:
  net::SocketHandle listener;
  net::SocketHandle filler[4];
  int portNumber = 0;
  bool isReady = false;
};

}  // namespace skarvell::test
