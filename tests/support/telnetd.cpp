#include "support/telnetd.hpp"

#include "support/loopback.hpp"

namespace skarvell::test {

Telnetd::Telnetd() {
  for (int attempt = 0; attempt < 3 && !ok_; ++attempt) {
    port_ = freeLoopbackPort();
    const std::string cmd = "exec busybox telnetd -F -p " + std::to_string(port_) +
                            " -b 127.0.0.1 -l /bin/sh";
    if (!daemon_.start(cmd)) {
      why_ = "could not start busybox telnetd";
      continue;
    }
    ok_ = waitForPort(port_);
    if (!ok_) why_ = "busybox telnetd did not listen on port " + std::to_string(port_);
  }
}

}  // namespace skarvell::test
