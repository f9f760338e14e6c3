#include "serial_line.hpp"

#include <windows.h>

#include <sstream>
#include <thread>

#include "common/wide_text_win.hpp"

namespace skarvell::test {
namespace {

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

SerialLine::SerialLine() {
  dir_ = makeHostTempDir("serial-line");
  const std::string dev = dir_ + "/dev", farEnd = dir_ + "/farEnd";
  if (!socat_.start("exec socat pty,rawer,link=" + dev + " pty,rawer,link=" + farEnd)) {
    why_ = "could not start socat";
    return;
  }
  runHostShell("for i in $(seq 1 100); do [ -e " + dev + " ] && [ -e " + farEnd +
               " ] && echo ok > " + dir_ + "/ready && break; sleep 0.05; done");
  if (readHostFile(dir_ + "/ready").empty()) {
    why_ = "socat made no pseudo-terminal pair";
    return;
  }
  // The far end is read for the whole test, so that it is always open.
  if (!farReader_.start("exec cat " + farEnd + " > " + dir_ + "/received")) {
    why_ = "could not start the far-end reader";
    return;
  }
  // The Wine prefix is the one this process runs in. "ln -s" fails on an
  // existing name, so parallel tests never share a port.
  const unsigned first = 100 + GetCurrentProcessId() % 800;
  runHostShell("d=\"${WINEPREFIX:-$HOME/.wine}/dosdevices\"; for n in $(seq " +
               std::to_string(first) + " " + std::to_string(first + 50) +
               "); do if ln -s " + dev + " \"$d/com$n\" 2>/dev/null; then echo $n > " + dir_ +
               "/com; echo \"$d/com$n\" > " + dir_ + "/mapping; break; fi; done");
  const std::string number = trimmed(readHostFile(dir_ + "/com"));
  mapping_ = trimmed(readHostFile(dir_ + "/mapping"));
  if (number.empty() || mapping_.empty()) {
    why_ = "could not map a COM port to " + dev;
    return;
  }
  port_ = "COM" + number;
  ok_ = true;
}

SerialLine::~SerialLine() {
  if (!mapping_.empty()) runHostShell("rm -f '" + mapping_ + "'");
  farReader_.stop();
  socat_.stop();
  runHostShell("rm -rf " + dir_);
}

bool SerialLine::farSend(const std::string& bytes) {
  return writeHostFile(dir_ + "/out", bytes) &&
         runHostShell("cat " + dir_ + "/out > " + dir_ + "/farEnd");
}

std::string SerialLine::farReceived() const { return readHostFile(dir_ + "/received"); }

bool SerialLine::waitFarReceived(const std::string& expected,
                                 std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (farReceived().find(expected) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void SerialLine::dropLine() {
  farReader_.stop();
  socat_.stop();
}

std::string SerialLine::deviceSpeed() const {
  runHostShell("stty -F " + dir_ + "/dev speed > " + dir_ + "/speed 2>&1");
  return trimmed(readHostFile(dir_ + "/speed"));
}

ModeStandIn::ModeStandIn() {
  dir_ = makeHostTempDir("mode-standin");
  ok_ = copyLocalFile(localPath(MODE_STANDIN_EXE), folder() + "\\mode.com");
}

ModeStandIn::~ModeStandIn() { runHostShell("rm -rf " + dir_); }

std::string ModeStandIn::folder() const { return localPath(dir_); }

std::string ModeStandIn::logPath() const { return localPath(dir_ + "/runs.log"); }

std::vector<ModeStandIn::Run> ModeStandIn::runs() const {
  std::vector<Run> all;
  std::istringstream in(readHostFile(dir_ + "/runs.log"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("run: ", 0) == 0) all.push_back({line.substr(5), {}});
    else if (line.rfind("arg: ", 0) == 0 && !all.empty()) all.back().args.push_back(line.substr(5));
  }
  return all;
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
  wchar_t buffer[32768];
  const DWORD n = GetEnvironmentVariableW(widenText(name_).c_str(), buffer, 32768);
  had_ = n > 0 && n < 32768;
  if (had_) old_ = narrowText(std::wstring(buffer, n));
  SetEnvironmentVariableW(widenText(name_).c_str(), value.empty() ? nullptr : widenText(value).c_str());
}

ScopedEnv::~ScopedEnv() {
  SetEnvironmentVariableW(widenText(name_).c_str(), had_ ? widenText(old_).c_str() : nullptr);
}

bool copyLocalFile(const std::string& from, const std::string& to) {
  return CopyFileW(widenText(from).c_str(), widenText(to).c_str(), FALSE) != 0;
}

}  // namespace skarvell::test
