#include "connectors/serial_port.hpp"

#include "connectors/serial_platform.hpp"

namespace skarvell {

Result<std::shared_ptr<ByteStream>> openSerialPort(std::string_view name, std::int64_t baud) {
  auto checked = checkSerialSettings(name, baud);
  if (checked.err) return {nullptr, checked.err};
  if (Error err = configureSerialPort(checked.value)) return {nullptr, err};
  return openSerialDevice(checked.value);
}

}  // namespace skarvell
