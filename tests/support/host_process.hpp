#pragma once
// Runs commands of the Linux host from a test, natively or from inside Wine
// (Wine starts Linux executables given as Z:\ paths).
#include <chrono>
#include <optional>
#include <string>

namespace skarvell::test {

// Runs "/bin/sh -c command" and waits for it to end, at most limit.
// Returns false if it could not be started or did not end in time.
bool runHostShell(const std::string& command,
                  std::chrono::milliseconds limit = std::chrono::seconds(20));

// A fresh temporary folder on the host, as a host path (/tmp/...).
std::string makeHostTempDir(const std::string& tag);

// Reads a host file (a host path); empty when missing.
std::string readHostFile(const std::string& hostPath);
bool writeHostFile(const std::string& hostPath, const std::string& content);

// A time a host script wrote to a file as nanoseconds since the epoch and a
// line end (`date +%s%N`), on this process's steady clock; none while the
// file is missing or not yet whole.
std::optional<std::chrono::steady_clock::time_point> readHostStamp(const std::string& hostPath);

// The path under which this process opens a host path.
std::string localPath(const std::string& hostPath);

// True when a host program is on the PATH.
bool hostHasProgram(const std::string& name);

// A host process started in the background; killed when destroyed.
class HostDaemon {
public:
  HostDaemon() = default;
  HostDaemon(const HostDaemon&) = delete;
  HostDaemon& operator=(const HostDaemon&) = delete;
  ~HostDaemon() { stop(); }

  // Starts "command" in the background (it must stay in the foreground of its
  // own shell, for example telnetd -F) and records its process id.
  bool start(const std::string& command);
  void stop();
  bool running() const { return !processId.empty(); }

private:
  std::string processId;
  std::string folder;
};

}  // namespace skarvell::test
