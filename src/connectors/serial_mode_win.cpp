// Applies a port's line settings with the system's mode command.
#include <vector>

#include "common/text.hpp"
#include "common/wide_text_win.hpp"
#include "common/windows_command_line.hpp"
#include "connectors/serial_platform.hpp"
#include "connectors/serial_process_win.hpp"
#include "connectors/serial_search_path_win.hpp"
#include "connectors/system_folders_win.hpp"

namespace skarvell {
namespace {

Error configurationFailed(std::string_view output, const std::string& why,
                         ErrorKind kind = ErrorKind::failure) {
  return Error("serial configuration failed: " + std::string(trimSpace(output)) + " (" + why + ")",
               kind);
}

}  // namespace

Error configureSerialPort(const SerialSettings& settings, const ModeRun& run) {
  // The command is taken from the system folder, or where that has none from
  // an absolute folder of PATH, never from the current or the program's
  // folder; it is started by its full path.
  auto found = findSystemCommand(
      L"mode.com", run.systemFolder.empty() ? systemFolder() : run.systemFolder);
  if (found.err) return configurationFailed("", found.err.text());
  std::vector<std::wstring> args{found.value};
  for (const std::string& arg : modeArguments(settings)) args.push_back(widenText(arg));
  auto ran = runHiddenProcess(found.value, windowsCommandLine(args), run.wait);
  if (ran.err) return configurationFailed(ran.value.output, ran.err.text(), ran.err.kind());
  if (ran.value.exitCode != 0)
    return configurationFailed(ran.value.output, "exit status " + std::to_string(ran.value.exitCode));
  return {};
}

}  // namespace skarvell
