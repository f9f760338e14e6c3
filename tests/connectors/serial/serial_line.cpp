#include "serial_line.hpp"

#include <windows.h>

#include <sstream>
#include <thread>

#include "common/wide_text_win.hpp"

namespace skarvell::test {
namespace {

// Output written by echo ends in a newline, which would otherwise end up in the port name or the
// link's path.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

SerialLine::SerialLine(const std::string& farDevice) {
  dir = makeHostTempDir("serial-line");
  const std::string dev = dir + "/dev", farEnd = dir + "/farEnd";
  if (!socat.start("exec socat pty,rawer,link=" + dev + " pty,rawer,link=" + farEnd)) {
    reason = "could not start socat";
    return;
  }
  // Polls up to 100 times, 0.05 s apart, so about five seconds. The ready file gets its text only
  // once both links exist.
  runHostShell("for i in $(seq 1 100); do [ -e " + dev + " ] && [ -e " + farEnd +
               " ] && echo ok > " + dir + "/ready && break; sleep 0.05; done");
  if (readHostFile(dir + "/ready").empty()) {
    reason = "socat made no pseudo-terminal pair";
    return;
  }
  // The far end is read for the whole test, so that it is always open.
  const bool scripted = !farDevice.empty() && writeHostFile(dir + "/device.pl", farDevice);
  if (!farDevice.empty() && !scripted) {
    reason = "could not write the far device's program";
    return;
  }
  if (!farReader.start(scripted ? "exec perl " + dir + "/device.pl " + farEnd + " " + dir + "/received"
                                : "exec cat " + farEnd + " > " + dir + "/received")) {
    reason = "could not start the far-end reader";
    return;
  }
  // The Wine prefix is the one this process runs in. "ln -s" fails on an
  // existing name, so parallel tests never share a port.
  const unsigned first = 100 + GetCurrentProcessId() % 800;
  // The process id spreads parallel tests over the names: id 1234 gives 1234 % 800 = 434, so
  // COM534 to COM584 are tried. The highest possible name is COM949.
  runHostShell("d=\"${WINEPREFIX:-$HOME/.wine}/dosdevices\"; for n in $(seq " +
               std::to_string(first) + " " + std::to_string(first + 50) +
               "); do if ln -s " + dev + " \"$d/com$n\" 2>/dev/null; then echo $n > " + dir +
               "/com; echo \"$d/com$n\" > " + dir + "/mapping; break; fi; done");
  const std::string number = trimmed(readHostFile(dir + "/com"));
  mapping = trimmed(readHostFile(dir + "/mapping"));
  if (number.empty() || mapping.empty()) {
    reason = "could not map a COM port to " + dev;
    return;
  }
  portNumber = "COM" + number;
  succeeded = true;
}

SerialLine::~SerialLine() {
  // Mapping stays empty unless this object made a link, so another test's port is not removed.
  if (!mapping.empty()) runHostShell("rm -f '" + mapping + "'");
  farReader.stop();
  socat.stop();
  runHostShell("rm -rf " + dir);
}

// The bytes travel through a file, so quotes, NULs and line ends never pass through the shell's
// command line.
bool SerialLine::farSend(const std::string& bytes) {
  return writeHostFile(dir + "/out", bytes) &&
         runHostShell("cat " + dir + "/out > " + dir + "/farEnd");
}

std::string SerialLine::farReceived() const { return readHostFile(dir + "/received"); }

bool SerialLine::waitFarReceived(const std::string& expected,
                                 std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Looking before checking the time gives one last look after the limit has passed.
    if (farReceived().find(expected) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void SerialLine::dropLine() {
  farReader.stop();
  socat.stop();
}

std::string SerialLine::deviceSpeed() const {
  // Error output goes into the same file, so a failing stty returns its message instead of a
  // number.
  runHostShell("stty -F " + dir + "/dev speed > " + dir + "/speed 2>&1");
  return trimmed(readHostFile(dir + "/speed"));
}

ModeStandIn::ModeStandIn() {
  dir = makeHostTempDir("mode-standin");
  succeeded = copyLocalFile(localPath(MODE_STANDIN_EXE), folder() + "\\mode.com");
}

ModeStandIn::~ModeStandIn() { runHostShell("rm -rf " + dir); }

std::string ModeStandIn::folder() const { return localPath(dir); }

std::string ModeStandIn::logPath() const { return localPath(dir + "/runs.log"); }

std::vector<ModeStandIn::Run> ModeStandIn::runs() const {
  std::vector<Run> all;
  std::istringstream in(readHostFile(dir + "/runs.log"));
  std::string line;
  while (std::getline(in, line)) {
    // Arguments belong to the latest run line above them; an argument before the first run is
    // dropped.
    if (line.rfind("run: ", 0) == 0) all.push_back({line.substr(5), {}});
    else if (line.rfind("arg: ", 0) == 0 && !all.empty()) all.back().args.push_back(line.substr(5));
  }
  return all;
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : nameText(std::move(name)) {
  wchar_t buffer[32768];
  // On success the count excludes the terminating NUL, so it is the value's exact length.
  const DWORD n = GetEnvironmentVariableW(widenText(nameText).c_str(), buffer, 32768);
  had = n > 0 && n < 32768;
  if (had) old = narrowText(std::wstring(buffer, n));
  SetEnvironmentVariableW(widenText(nameText).c_str(), value.empty() ? nullptr : widenText(value).c_str());
}

// Nested scopes on one variable unwind in reverse, each putting back what it found.
ScopedEnv::~ScopedEnv() {
  SetEnvironmentVariableW(widenText(nameText).c_str(), had ? widenText(old).c_str() : nullptr);
}

bool copyLocalFile(const std::string& from, const std::string& to) {
  return CopyFileW(widenText(from).c_str(), widenText(to).c_str(), FALSE) != 0;
}

}  // namespace skarvell::test
