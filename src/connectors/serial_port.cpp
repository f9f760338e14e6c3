/*
 * Each step runs only if the one before it succeeded, so a rejected name never reaches the mode
 * command; any failure returns a null stream.
 */
#include "connectors/serial_port.hpp"


namespace skarvell {

Result<std::shared_ptr<ByteStream>> openSerialPort(std::string_view name, std::int64_t baud,
                                                   const ModeRun& run) {
  auto checked = checkSerialSettings(name, baud);
  if (checked.err) return {nullptr, checked.err};
  if (Error err = configureSerialPort(checked.value, run)) return {nullptr, err};
  return openSerialDevice(checked.value);
}

}  // namespace skarvell
