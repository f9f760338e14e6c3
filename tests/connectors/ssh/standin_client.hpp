#pragma once
// Test helpers for SSH sessions run against the OpenSSH client's stand-in
// (tests/fixtures/ssh_standin) under Wine or Windows.
#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

namespace skarvell::test {

// A temporary Windows folder laid out as WINDIR\System32\OpenSSH\ssh.exe with
// the stand-in as ssh.exe (withClient false: the same folders, no client).
// Its name holds a blank, so the client's path needs quoting. Removed when
// destroyed.
class StandinWindows {
public:
  explicit StandinWindows(bool withClient = true);
  ~StandinWindows();
  StandinWindows(const StandinWindows&) = delete;
  StandinWindows& operator=(const StandinWindows&) = delete;

  bool ok() const { return succeeded; }
  const std::string& windir() const { return windirPath; }  // UTF-8
  std::string client() const { return windirPath + "\\System32\\OpenSSH\\ssh.exe"; }
  // A path inside the folder for marker files.
  std::string file(const std::string& name) const { return windirPath + "\\" + name; }

private:
  std::string windirPath;
  bool succeeded = false;
};

// Copies the stand-in to path (a client location), creating the folders.
bool installStandin(const std::wstring& path);

// The stand-in in the place of the system's own client, path (in the
// Windows folder of the test prefix: use under Wine only), removed again when
// destroyed. Test programs that run side by side take turns through a named
// mutex, so that one does not remove the client another one uses.
class SystemClientStandin {
public:
  explicit SystemClientStandin(std::wstring path);
  ~SystemClientStandin();
  SystemClientStandin(const SystemClientStandin&) = delete;
  SystemClientStandin& operator=(const SystemClientStandin&) = delete;
  bool ok() const { return succeeded; }

private:
  std::wstring pathName;
  HANDLE turn = nullptr;
  bool succeeded = false;
};

// The system's own client: <shared Windows folder>\System32\OpenSSH\ssh.exe.
std::wstring systemClientPath();

// Sets an environment variable of this process (inherited by the processes it
// starts) and restores the old value when destroyed.
class ScopedEnv {
public:
  ScopedEnv(const wchar_t* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::wstring nameText;
  std::wstring previous;
  bool had = false;
};

bool fileExists(const std::string& path);
bool underWine();

// Under Wine, a console turns the first typed bytes into key events only once
// Wine's desktop process runs, and a fresh Wine session starts it then, which
// takes seconds. Starting it here keeps that out of the tests' timed waits.
void startWineDesktop();

// The number of handles this process holds of the kinds a session uses: files
// and pipes, processes, and threads of other processes. The handle table is
// probed (Wine's GetProcessHandleCount reports 0); other kinds are left out,
// since the C++ runtime keeps events and semaphores of its own.
unsigned long openHandles();

// True once process pid has ended (or no longer exists), within limit.
bool processEnded(unsigned long pid, std::chrono::milliseconds limit);

// Runs work on a thread of its own; true when it ended within limit. A call
// that does not end is left running.
bool endsWithin(std::chrono::milliseconds limit, std::function<void()> work);

// The number after "key=" in text (first occurrence), or 0.
unsigned long numberAfter(const std::string& text, const std::string& key);

}  // namespace skarvell::test
