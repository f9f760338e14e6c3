// Applies a port's line settings with the system's mode command.
#include <vector>

#include "common/text.hpp"
#include "common/wide_text_win.hpp"
#include "connectors/serial_command_line.hpp"
#include "connectors/serial_platform.hpp"
#include "connectors/serial_process_win.hpp"
#include "connectors/serial_search_path.hpp"

namespace skarvell {
namespace {

Error configurationFailed(std::string_view output, const std::string& why) {
  return Error("serial configuration failed: " + std::string(trimSpace(output)) + " (" + why + ")");
}

}  // namespace

Error configureSerialPort(const SerialSettings& settings) {
  // The command is taken from an absolute folder of PATH only, never from
  // the current folder, and started by its full path.
  auto found = findOnSearchPath(L"mode.com");
  if (found.err) return configurationFailed("", found.err.text());
  std::vector<std::wstring> args{found.value};
  for (const std::string& arg : modeArguments(settings)) args.push_back(widenText(arg));
  auto run = runHiddenProcess(found.value, windowsCommandLine(args));
  if (run.err) return configurationFailed("", run.err.text());
  if (run.value.exitCode != 0)
    return configurationFailed(run.value.output, "exit status " + std::to_string(run.value.exitCode));
  return {};
}

}  // namespace skarvell
