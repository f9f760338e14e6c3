#pragma once
// Opening a local COM port as a terminal stream: the name and the rate are
// checked, the line is set to the rate with 8 data bits, no parity and 1 stop
// bit by the system's mode command, and the device is opened.
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/byte_stream.hpp"
#include "connectors/serial_platform.hpp"

namespace skarvell {

// name: COM1 to COM999 (surrounding white space and case do not matter);
// baud: 110 to 921600, or zero or less for 9600. run: where the mode command
// is found and how long it may take.
Result<std::shared_ptr<ByteStream>> openSerialPort(std::string_view name, std::int64_t baud,
                                                   const ModeRun& run = {});

}  // namespace skarvell
