/*
 * Gives a test its own configuration folder by changing environment variables of the whole
 * process, and starts child programs that inherit them. Each change goes through ConfigScope::set,
 * which records the old value first, and the destructor plays the records back. A ConfigScope
 * therefore has to exist before the code under test or a ChildProcess reads the environment, and
 * must outlive that use.
 */
#include "config_scope.hpp"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves it to the program to declare this variable.
extern char** environ;
#endif

namespace skarvell::test {
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char separator = '\\';

std::wstring widen(const std::string& s) {
  // The first call only measures. The length is passed explicitly, so no terminator is counted,
  // and empty input gives 0 and an empty result.
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::optional<std::string> getEnv(const std::string& name) {
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetEnvironmentVariableW(widen(name).c_str(), buffer.data(), 32768);
  // Zero covers a missing variable and an empty one alike; a result of 32768 or more is the size
  // needed, not a count of characters copied.
  if (n == 0 || n >= 32768) return std::nullopt;
  const std::wstring w(buffer.data(), n);
  const int len = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
  std::string out(static_cast<std::size_t>(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), len, nullptr,
                      nullptr);
  return out;
}

void setEnv(const std::string& name, const std::optional<std::string>& value) {
  SetEnvironmentVariableW(widen(name).c_str(), value ? widen(*value).c_str() : nullptr);
}
#else
constexpr char separator = '/';

std::optional<std::string> getEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  // Copied at once, because a later setenv or unsetenv may invalidate the pointer from getenv.
  return std::string(v);
}

void setEnv(const std::string& name, const std::optional<std::string>& value) {
  if (value) ::setenv(name.c_str(), value->c_str(), 1);
  else ::unsetenv(name.c_str());
}
#endif

}  // namespace

void ConfigScope::set(const std::string& name, const std::optional<std::string>& value) {
  savedItems.push_back({name, getEnv(name)});
  setEnv(name, value);
}

ConfigScope::ConfigScope(Kind k) {
  if (k == Kind::temporary) {
    // The counter separates folders made by this process, the random number those of test
    // processes running side by side.
    static std::atomic<int> counter{0};
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() /
                         ("skarvell-profiles-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    fs::create_directories(dir);
    folderPath = dir.string();
  }
#ifdef _WIN32
  set("APPDATA", k == Kind::temporary ? std::optional<std::string>(folderPath) : std::nullopt);
#else
  set("XDG_CONFIG_HOME", k == Kind::temporary ? std::optional<std::string>(folderPath) : std::nullopt);
  // Without XDG_CONFIG_HOME the usual fallback is .config under HOME, so HOME has to go too for
  // there to be no folder.
  if (k == Kind::none) set("HOME", std::nullopt);
#endif
}

ConfigScope::~ConfigScope() {
  // Newest first: if a name was set twice, its oldest value is written last and wins.
  for (auto it = savedItems.rbegin(); it != savedItems.rend(); ++it) setEnv(it->name, it->value);
  if (!folderPath.empty()) {
    // The error_code overload reports failure without throwing, which matters in a destructor.
    std::error_code ec;
    fs::remove_all(folderPath, ec);
  }
}

std::string ConfigScope::path(const std::vector<std::string>& parts) const {
  std::string out = folderPath;
  for (const auto& p : parts) {
    out += separator;
    out += p;
  }
  return out;
}

std::optional<std::string> fileBytes(const std::string& path) {
  std::ifstream in(fs::path(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  // For an empty file this inserts nothing and sets failbit on s, yet str() still gives "", so an
  // empty file stays distinct from one that cannot be opened.
  s << in.rdbuf();
  return s.str();
}

void putFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

#ifdef _WIN32

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
  std::string line = "\"" + program + "\"";
  for (const auto& a : args) line += " \"" + a + "\"";
  // CreateProcessW may write into the command line, so it needs a buffer of its own that can be
  // changed.
  std::wstring wide = widen(line);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    process = pi.hProcess;
    hasStarted = true;
  }
}

void ChildProcess::kill() {
  if (!process) return;
  TerminateProcess(static_cast<HANDLE>(process), 1);
  // TerminateProcess only starts the ending; the wait, at most 10 seconds, lets the process finish
  // going.
  WaitForSingleObject(static_cast<HANDLE>(process), 10000);
  CloseHandle(static_cast<HANDLE>(process));
  process = nullptr;
}

#else

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
  // The pointers borrow the strings of program and args, which outlive the spawn call; the list
  // must end with a null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0) {
    processId = pid;
    hasStarted = true;
  }
}

void ChildProcess::kill() {
  if (processId < 0) return;
  ::kill(processId, SIGKILL);
  int status = 0;
  // SIGKILL cannot be caught, so this wait ends; it also reaps the child, which would otherwise
  // remain as a zombie.
  waitpid(processId, &status, 0);
  // Once reaped, the id may be given to another process, so a second kill, such as the
  // destructor's, must find -1 and do nothing.
  processId = -1;
}

#endif

}  // namespace skarvell::test
