/*
 * Turns a typed port name and rate into SerialSettings; modeArguments and serialDevicePath then
 * build their text from these without checking again, so they rely on checkSerialSettings having
 * passed.
 */
#include "connectors/serial_settings.hpp"

#include "common/text.hpp"

namespace skarvell {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// COM followed by 1 to 3 digits, the first of them not 0.
bool isComPortName(std::string_view name) {
  // The length test comes first so that number holds at least one digit when front() reads it.
  if (name.size() < 4 || name.size() > 6 || name.substr(0, 3) != "COM") return false;
  const std::string_view number = name.substr(3);
  if (number.front() == '0') return false;
  for (char c : number)
    if (!isDigit(c)) return false;
  return true;
}

}  // namespace

std::int64_t effectiveBaudRate(std::int64_t baud) { return baud <= 0 ? defaultBaudRate : baud; }

Result<SerialSettings> checkSerialSettings(std::string_view name, std::int64_t baud) {
  std::string port = toUpperAscii(trimSpace(name));
  if (!isComPortName(port)) return {{}, Error("enter a port like COM3 or COM12")};
  // The default is applied before the range test, so 0 or -5 passes as 9600 while 50 is rejected.
  const std::int64_t rate = effectiveBaudRate(baud);
  if (rate < lowestBaudRate || rate > highestBaudRate)
    return {{}, Error("invalid baud rate " + std::to_string(rate))};
  return {{std::move(port), rate}, {}};
}

std::vector<std::string> modeArguments(const SerialSettings& settings) {
  return {settings.port, "BAUD=" + std::to_string(settings.baud), "PARITY=N", "DATA=8",
          "STOP=1"};
}

// The device prefix is needed from COM10 up, where the bare name does not open the port.
std::string serialDevicePath(const SerialSettings& settings) {
  return "\\\\.\\" + settings.port;
}

}  // namespace skarvell
