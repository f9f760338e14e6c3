#pragma once
// A real busybox telnetd on a free loopback port, started and stopped by the test.
#include <string>

#include "support/host_process.hpp"

namespace skarvell::test {

class Telnetd {
public:
  // Starts "busybox telnetd -F -p PORT -b 127.0.0.1 -l /bin/sh".
  Telnetd();
  bool ok() const { return ok_; }
  int port() const { return port_; }
  std::string why() const { return why_; }

private:
  HostDaemon daemon_;
  int port_ = 0;
  bool ok_ = false;
  std::string why_;
};

}  // namespace skarvell::test
