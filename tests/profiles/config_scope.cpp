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
extern char** environ;
#endif

namespace skarvell::test {
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char separator = '\\';

std::wstring widen(const std::string& s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::optional<std::string> getEnv(const std::string& name) {
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetEnvironmentVariableW(widen(name).c_str(), buffer.data(), 32768);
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
  return std::string(v);
}

void setEnv(const std::string& name, const std::optional<std::string>& value) {
  if (value) ::setenv(name.c_str(), value->c_str(), 1);
  else ::unsetenv(name.c_str());
}
#endif

}  // namespace

void configScope::set(const std::string& name, const std::optional<std::string>& value) {
  saved_.push_back({name, getEnv(name)});
  setEnv(name, value);
}

configScope::configScope(kind k) {
  if (k == kind::temporary) {
    static std::atomic<int> counter{0};
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() /
                         ("skarvell-profiles-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    fs::create_directories(dir);
    folder_ = dir.string();
  }
#ifdef _WIN32
  set("APPDATA", k == kind::temporary ? std::optional<std::string>(folder_) : std::nullopt);
#else
  set("XDG_CONFIG_HOME", k == kind::temporary ? std::optional<std::string>(folder_) : std::nullopt);
  if (k == kind::none) set("HOME", std::nullopt);
#endif
}

configScope::~configScope() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) setEnv(it->name, it->value);
  if (!folder_.empty()) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
}

std::string configScope::path(const std::vector<std::string>& parts) const {
  std::string out = folder_;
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
  s << in.rdbuf();
  return s.str();
}

void putFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

#ifdef _WIN32

childProcess::childProcess(const std::string& program, const std::vector<std::string>& args) {
  std::string line = "\"" + program + "\"";
  for (const auto& a : args) line += " \"" + a + "\"";
  std::wstring wide = widen(line);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    started_ = true;
  }
}

void childProcess::kill() {
  if (!process_) return;
  TerminateProcess(static_cast<HANDLE>(process_), 1);
  WaitForSingleObject(static_cast<HANDLE>(process_), 10000);
  CloseHandle(static_cast<HANDLE>(process_));
  process_ = nullptr;
}

#else

childProcess::childProcess(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0) {
    pid_ = pid;
    started_ = true;
  }
}

void childProcess::kill() {
  if (pid_ < 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

#endif

}  // namespace skarvell::test
