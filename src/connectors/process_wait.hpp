#pragma once
// How long a connection attempt waits for a helper program it started (the
// mode command of a serial console), and how it learns that the attempt was
// given up meanwhile (Disconnect, Close Tab).
#include <chrono>
#include <functional>

namespace skarvell {

struct ProcessWait {
  std::chrono::milliseconds limit{15000};  // the program is ended after this long
  std::function<bool()> wanted;            // polled while waiting; false ends it at once
};

}  // namespace skarvell
