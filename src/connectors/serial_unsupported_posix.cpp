// Outside Windows there are no COM ports: a request that passes the checks
// ends here with a failure the pane shows.
#include "connectors/serial_platform.hpp"

namespace skarvell {

Error configureSerialPort(const SerialSettings&, const ModeRun&) {
  return Error("serial ports are not available on this system");
}

Result<std::shared_ptr<ByteStream>> openSerialDevice(const SerialSettings&) {
  return {nullptr, Error("serial ports are not available on this system")};
}

}  // namespace skarvell
