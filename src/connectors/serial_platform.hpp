#pragma once
// The platform's half of opening a serial console, for settings that have
// passed checkSerialSettings.
#include <memory>
#include <string>

#include "common/byte_stream.hpp"
#include "connectors/process_wait.hpp"
#include "connectors/serial_settings.hpp"

namespace skarvell {

struct ModeRun {
  std::string systemFolder;  // where the mode command is looked for first; empty: the system's
  ProcessWait wait;
};

// Applies the line settings with the system's mode command, run once.
Error configureSerialPort(const SerialSettings& settings, const ModeRun& run);

// Opens the port's device file for reading and writing.
Result<std::shared_ptr<ByteStream>> openSerialDevice(const SerialSettings& settings);

}  // namespace skarvell
