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
class configScope {
public:
  enum class kind { temporary, none };
  explicit configScope(kind k = kind::temporary);
  configScope(const configScope&) = delete;
  configScope& operator=(const configScope&) = delete;
  ~configScope();

  const std::string& folder() const { return folder_; }
  // folder() joined with the parts by the platform's separator.
  std::string path(const std::vector<std::string>& parts) const;

private:
  struct saved {
    std::string name;
    std::optional<std::string> value;
  };
  std::vector<saved> saved_;
  std::string folder_;
  void set(const std::string& name, const std::optional<std::string>& value);
};

// Reads a whole file; nothing when it cannot be opened.
std::optional<std::string> fileBytes(const std::string& path);
void putFile(const std::string& path, const std::string& bytes);

// A program started with arguments, killed (SIGKILL / TerminateProcess) when
// asked or when destroyed. The child inherits this process's environment.
class childProcess {
public:
  childProcess(const std::string& program, const std::vector<std::string>& args);
  childProcess(const childProcess&) = delete;
  childProcess& operator=(const childProcess&) = delete;
  ~childProcess() { kill(); }

  bool started() const { return started_; }
  // Kills the child and waits for it to be gone.
  void kill();

private:
  bool started_ = false;
#ifdef _WIN32
  void* process_ = nullptr;
#else
  int pid_ = -1;
#endif
};

}  // namespace skarvell::test
