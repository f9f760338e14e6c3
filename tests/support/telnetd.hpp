#pragma once
// A real busybox telnetd on a free loopback port, started and stopped by the test.
#include <string>

#include "support/host_process.hpp"

namespace skarvell::test {

class Telnetd {
public:
  // Starts "busybox telnetd -F -p PORT -b 127.0.0.1 -l LOGIN": each
  // connection runs the host program `loginProgram` (a path, no arguments)
  // on a terminal of its own.
  explicit Telnetd(const std::string& loginProgram = "/bin/sh");
  bool ok() const { return succeeded; }
  int port() const { return portNumber; }
  std::string why() const { return reason; }

private:
  HostDaemon daemon;
  int portNumber = 0;
  bool succeeded = false;
  std::string reason;
};

}  // namespace skarvell::test
