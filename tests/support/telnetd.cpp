/*
 * Starts busybox telnetd on a loopback port and waits until it accepts connections, trying up to
 * three times.
 */
#include "support/telnetd.hpp"

#include "support/loopback.hpp"

namespace skarvell::test {

Telnetd::Telnetd(const std::string& loginProgram) {
  for (int attempt = 0; attempt < 3 && !succeeded; ++attempt) {
    // Picked anew for each attempt, since another process may take the port before telnetd binds
    // it.
    portNumber = freeLoopbackPort();
    const std::string cmd = "exec busybox telnetd -F -p " + std::to_string(portNumber) +
                            " -b 127.0.0.1 -l " + loginProgram;
    if (!daemon.start(cmd)) {
      reason = "could not start busybox telnetd";
      continue;
    }
    succeeded = waitForPort(portNumber);
    if (!succeeded) reason = "busybox telnetd did not listen on port " + std::to_string(portNumber);
  }
}

}  // namespace skarvell::test
