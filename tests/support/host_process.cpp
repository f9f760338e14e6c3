/*
 * Runs shell commands on the Linux host and exchanges data with them through files. runHostShell
 * reports only that a command ended, not its exit status or output, so callers that need a result
 * redirect it to a file in a temporary folder and read that back. Paths stay in host form until a
 * file is opened, when localPath converts them. HostDaemon builds on the same pieces to keep one
 * background process and its folder.
 */
#include "support/host_process.hpp"

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace skarvell::test {
namespace {

// Inside single quotes the shell takes every character literally except the quote itself, so that
// one closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string quoteForShell(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace

std::string localPath(const std::string& hostPath) {
#ifdef _WIN32
  // For example, /tmp/a/pid becomes Z:\tmp\a\pid.
  std::string p = "Z:" + hostPath;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
#else
  return hostPath;
#endif
}

bool runHostShell(const std::string& command, std::chrono::milliseconds limit) {
#ifdef _WIN32
  // Wine does not let a Windows process wait for a Linux one, so the shell
  // leaves a marker file when the command has ended, and we wait for that.
  static std::atomic<int> counter{0};
  // The process id and the counter keep concurrent calls from waiting on each other's marker.
  const std::string marker = "/tmp/skarvell-run-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(counter++) + ".done";
  // The line break before the brace ends the command even if its last line is a comment. Writing
  // to .tmp and renaming makes the marker appear only once it is complete.
  const std::string script = "{ " + command + "\n} ; echo $? > " + marker + ".tmp; mv " + marker +
                             ".tmp " + marker;
  std::string line = "Z:\\bin\\sh -c \"";
  for (char c : script) {
    if (c == '"' || c == '\\') line += '\\';
    line += c;
  }
  line += "\"";
  // Widens byte by byte, which holds for ASCII commands only.
  std::wstring wide(line.begin(), line.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  const std::wstring markerPath = [&] {
    const std::string local = localPath(marker);
    return std::wstring(local.begin(), local.end());
  }();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (GetFileAttributesW(markerPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
      DeleteFileW(markerPath.c_str());
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // On a time-out here the command is left running, whereas the other branch kills its shell.
  return false;
#else
  pid_t pid = 0;
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    // With WNOHANG this gives 0 while the shell still runs. Any ending counts as true, whatever
    // the status.
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r < 0) return false;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed shell so that no zombie remains.
      waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
#endif
}

std::string makeHostTempDir(const std::string& tag) {
  static std::atomic<int> counter{0};
#ifdef _WIN32
  const unsigned long self = GetCurrentProcessId();
#else
  const unsigned long self = static_cast<unsigned long>(getpid());
#endif
  const std::string dir = "/tmp/skarvell-" + tag + "-" + std::to_string(self) + "-" +
                          std::to_string(counter++);
  runHostShell("rm -rf " + quoteForShell(dir) + " && mkdir -p " + quoteForShell(dir));
  return dir;
}

std::string readHostFile(const std::string& hostPath) {
  std::ifstream in(localPath(hostPath), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool writeHostFile(const std::string& hostPath, const std::string& content) {
  std::ofstream out(localPath(hostPath), std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

std::optional<std::chrono::steady_clock::time_point> readHostStamp(const std::string& hostPath) {
  const std::string text = readHostFile(hostPath);
  // Without the final line end the number may still be half written.
  if (text.empty() || text.back() != '\n') return std::nullopt;
  const long long ns = std::stoll(text);
  // The host's wall clock and this process's steady clock, read together.
  const auto steadyNow = std::chrono::steady_clock::now();
#ifdef _WIN32
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  // FILETIME counts 100 ns ticks from 1601; the subtraction moves it to the Unix epoch and the
  // factor 100 gives nanoseconds.
  const long long unixNs =
      ((static_cast<long long>(now.dwHighDateTime) << 32 | now.dwLowDateTime) - 116444736000000000LL) * 100;
#else
  const long long unixNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
#endif
  // A stamp written 2 s ago gives steadyNow minus 2 s.
  return steadyNow - std::chrono::nanoseconds(unixNs - ns);
}

bool hostHasProgram(const std::string& name) {
  const std::string dir = makeHostTempDir("which");
  runHostShell("command -v " + quoteForShell(name) + " > " + dir + "/out 2>/dev/null");
  const bool found = !readHostFile(dir + "/out").empty();
  runHostShell("rm -rf " + dir);
  return found;
}

bool HostDaemon::start(const std::string& command) {
  stop();
  folder = makeHostTempDir("daemon");
  const std::string pidFile = folder + "/pid";
  // The redirections detach the job from the test's own streams, and $! is the id of the
  // background subshell. Success here means the job was launched, not that its command works.
  if (!runHostShell("(" + command + ") </dev/null >" + folder + "/log 2>&1 & echo $! > " + pidFile))
    return false;
  std::string pid = readHostFile(pidFile);
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == '\r')) pid.pop_back();
  processId = pid;
  return !processId.empty();
}

void HostDaemon::stop() {
  // Children go first: once the subshell is dead they get another parent and -P no longer finds
  // them.
  if (!processId.empty()) {
    // The background job is a subshell; end it and the program it runs.
    runHostShell("pkill -KILL -P " + processId + " 2>/dev/null; kill -KILL " + processId + " 2>/dev/null; true");
    processId.clear();
  }
  if (!folder.empty()) {
    runHostShell("rm -rf " + quoteForShell(folder));
    // Cleared members make a repeated stop, such as the destructor's, do nothing.
    folder.clear();
  }
}

}  // namespace skarvell::test
