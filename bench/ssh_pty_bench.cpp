// Throughput of an SSH pane's output road: the client (the OpenSSH client's
// stand-in from the tests) prints a flood of text into its pseudo console, and
// the bytes are counted as they reach the engine's callback.
#include <cstdio>

#ifndef _WIN32
int main() {
  std::printf("ssh pty: needs the Windows pseudo console (skipped in this build)\n");
  return 0;
}
#else

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "common/task.hpp"
#include "engine/engine.hpp"
#include "protocols/protocols.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Counts the bytes the engine hands on and watches for a marker.
class Sink {
public:
  void operator()(std::string_view text) {
    std::lock_guard lock(mu);
    byteCount += text.size();
    tail += text;
    if (tail.size() > 4096) tail.erase(0, tail.size() - 64);
    cv.notify_all();
  }
  // Waits for marker in the text since the last reset.
  bool waitFor(const std::string& marker, std::chrono::seconds limit) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, limit, [&] { return tail.find(marker) != std::string::npos; });
  }
  void reset() {
    std::lock_guard lock(mu);
    byteCount = 0;
    tail.clear();
  }
  std::size_t bytes() {
    std::lock_guard lock(mu);
    return byteCount;
  }

private:
  std::mutex mu;
  std::condition_variable cv;
  std::size_t byteCount = 0;
  std::string tail;
};

std::wstring moduleFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  return p.substr(0, p.find_last_of(L"\\/"));
}

std::string utf8(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace

int main() {
  const std::wstring standin = moduleFolder() + L"\\..\\tests\\fixtures\\ssh_standin\\ssh_standin.exe";
  if (GetFileAttributesW(standin.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::printf("ssh pty: the client stand-in is not built (tests off); skipped\n");
    return 0;
  }
  wchar_t temp[MAX_PATH + 1];
  const DWORD tn = GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring windir =
      std::wstring(temp, tn) + L"skarvell-ssh-bench-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring client = windir + L"\\System32\\OpenSSH\\ssh.exe";
  CreateDirectoryW(windir.c_str(), nullptr);
  CreateDirectoryW((windir + L"\\System32").c_str(), nullptr);
  CreateDirectoryW((windir + L"\\System32\\OpenSSH").c_str(), nullptr);
  if (!CopyFileW(standin.c_str(), client.c_str(), FALSE)) {
    std::printf("ssh pty: cannot place the client stand-in; skipped\n");
    return 0;
  }

  // Under Wine a console's first typed key waits for Wine's desktop process;
  // start it before anything is measured.
  GetDesktopWindow();

  auto sink = std::make_shared<Sink>();
  skarvell::EngineOptions options;
  options.windowsFolder = utf8(windir);  // the engine's client is the stand-in
  auto engine = skarvell::Engine::create([sink](std::string_view t) { (*sink)(t); }, options);
  connectByName(*engine, {"SSH", "127.0.0.1", 22, "bench", "", 200, 50});
  bool ready = sink->waitFor("password:", std::chrono::seconds(60));
  if (ready) {
    engine->send("opensesame\r");
    ready = sink->waitFor("PASSWORD-OK", std::chrono::seconds(60));
  }
  const std::size_t flood = 2u << 20;
  double best = 0;
  std::size_t seen = 0;
  for (int round = 0; ready && round < 3; ++round) {
    sink->reset();
    const auto start = Clock::now();
    engine->send("flood " + std::to_string(flood) + "\r");
    if (!sink->waitFor("FLOOD-DONE", std::chrono::seconds(120))) {
      ready = false;
      break;
    }
    const double secs = std::chrono::duration<double>(Clock::now() - start).count();
    seen = sink->bytes();
    if (secs > 0 && seen / secs / 1e6 > best) best = seen / secs / 1e6;
  }
  if (ready)
    std::printf("ssh pty: %.1f MB/s from the client through the engine callback "
                "(%zu bytes printed, %zu bytes delivered per round)\n",
                best, flood, seen);
  else
    std::printf("ssh pty: the client stand-in did not answer in %s; no figure\n",
                utf8(windir).c_str());

  engine->disconnect();
  skarvell::waitForTasks(std::chrono::seconds(20));
  for (int i = 0; i < 50 && !DeleteFileW(client.c_str()); ++i) Sleep(20);
  RemoveDirectoryW((windir + L"\\System32\\OpenSSH").c_str());
  RemoveDirectoryW((windir + L"\\System32").c_str());
  RemoveDirectoryW(windir.c_str());
  return 0;
}

#endif
