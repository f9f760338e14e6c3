#pragma once
// Test support: a fresh configuration folder for the code under test, and a
// child process that can be killed at any moment.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace skarvell::test {

// Points the user's configuration folder (APPDATA on Windows,
// XDG_CONFIG_HOME elsewhere) at a new empty temporary folder, or at none;
// restores the environment and removes the folder when destroyed.
class ConfigScope {
public:
  enum class Kind { temporary, none };
  explicit ConfigScope(Kind k = Kind::temporary);
  ConfigScope(const ConfigScope&) = delete;
  ConfigScope& operator=(const ConfigScope&) = delete;
  ~ConfigScope();

  const std::string& folder() const { return folderPath; }
  // folder() joined with the parts by the platform's separator.
  std::string path(const std::vector<std::string>& parts) const;

private:
  struct Saved {
    std::string name;
    std::optional<std::string> value;
  };
  std::vector<Saved> savedItems;
  std::string folderPath;
  void set(const std::string& name, const std::optional<std::string>& value);
};

// Reads a whole file; nothing when it cannot be opened.
std::optional<std::string> fileBytes(const std::string& path);
void putFile(const std::string& path, const std::string& bytes);

// A program started with arguments, killed (SIGKILL / TerminateProcess) when
// asked or when destroyed. The child inherits this process's environment.
class ChildProcess {
public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { kill(); }

  bool started() const { return hasStarted; }
  // Kills the child and waits for it to be gone.
  void kill();

private:
  bool hasStarted = false;
#ifdef _WIN32
  void* process = nullptr;
#else
  int processId = -1;
#endif
};

}  // namespace skarvell::test
