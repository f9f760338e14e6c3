#pragma once
// The line settings of a serial console request: which port, at what rate.
// The port name and the rate are checked here, before anything reaches the
// mode command or the device, so that only COM1 to COM999 at a rate from 110
// to 921600 baud is ever configured or opened.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace skarvell {

struct SerialSettings {
  std::string port;       // COM1 to COM999, upper case, no leading zeros
  std::int64_t baud = 0;  // 110 to 921600
};

inline constexpr std::int64_t defaultBaudRate = 9600;
inline constexpr std::int64_t lowestBaudRate = 110;
inline constexpr std::int64_t highestBaudRate = 921600;

// The rate a request asks for: zero or less stands for 9600.
std::int64_t effectiveBaudRate(std::int64_t baud);

// Checks a port name (surrounding white space and case do not matter) and a
// rate; fails with the text the pane shows.
Result<SerialSettings> checkSerialSettings(std::string_view name, std::int64_t baud);

// The mode command's arguments: port, BAUD=, PARITY=N, DATA=8, STOP=1.
std::vector<std::string> modeArguments(const SerialSettings& settings);

// The device file of the port, for example \\.\COM12.
std::string serialDevicePath(const SerialSettings& settings);

}  // namespace skarvell
