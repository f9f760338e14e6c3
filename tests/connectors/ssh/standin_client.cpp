#include "standin_client.hpp"

#include <atomic>
#include <future>
#include <memory>
#include <vector>

#include "common/detached_thread.hpp"
#include "common/wide_text_win.hpp"

namespace skarvell::test {

namespace {

std::wstring standinBinary() {
  const std::string built = SKARVELL_SSH_STANDIN;  // a host path under Wine
  std::string path = built.rfind('/', 0) == 0 ? "Z:" + built : built;
  for (char& c : path)
    if (c == '/') c = '\\';
  return widenText(path);
}

// Works depth first, since RemoveDirectoryW takes only an empty folder. Failures are not reported;
// a caller that cares checks whether dir is still there.
void removeTree(const std::wstring& dir) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = dir + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) removeTree(path);
      else DeleteFileW(path.c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(dir.c_str());
}

}  // namespace

bool installStandin(const std::wstring& path) {
  // Starting at 3 steps over the drive root: for C:\a\b\ssh.exe this creates C:\a, then C:\a\b.
  // The call fails for a folder that already exists, which is ignored; the copy decides the
  // result.
  for (std::size_t at = path.find(L'\\', 3); at != std::wstring::npos;
       at = path.find(L'\\', at + 1))
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  return CopyFileW(standinBinary().c_str(), path.c_str(), FALSE) != 0;
}

SystemClientStandin::SystemClientStandin(std::wstring path) : pathName(std::move(path)) {
  turn = CreateMutexW(nullptr, FALSE, L"Local\\skarvell-test-system-ssh-client");
  if (!turn) return;
  const DWORD r = WaitForSingleObject(turn, 120000);
  // WAIT_ABANDONED grants the mutex too: its last holder ended without releasing it. Any other
  // result means no turn, and the null handle then keeps the destructor from deleting a client
  // that another program is using.
  if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
    CloseHandle(turn);
    turn = nullptr;
    return;
  }
  succeeded = installStandin(pathName);
}

SystemClientStandin::~SystemClientStandin() {
  if (!turn) return;
  // A client that was just terminated may still hold its file for a moment.
  for (int i = 0; i < 50 && !DeleteFileW(pathName.c_str()) &&
                  GetFileAttributesW(pathName.c_str()) != INVALID_FILE_ATTRIBUTES;
       ++i)
    Sleep(20);
  RemoveDirectoryW(pathName.substr(0, pathName.rfind(L'\\')).c_str());  // only if empty
  // Released only after the deletion, or the next program's fresh copy could be the one deleted. A
  // mutex is owned by a thread, so the object must be destroyed on the thread that built it.
  ReleaseMutex(turn);
  CloseHandle(turn);
}

std::wstring systemClientPath() {
  wchar_t folder[MAX_PATH + 1];
  const UINT n = GetSystemWindowsDirectoryW(folder, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return {};
  return std::wstring(folder, n) + L"\\System32\\OpenSSH\\ssh.exe";
}

StandinWindows::StandinWindows(bool withClient) {
  static std::atomic<int> counter{0};
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) return;
  const std::wstring dir = std::wstring(temp, n) + L"skarvell ssh " +
                           std::to_wstring(GetCurrentProcessId()) + L"-" +
                           std::to_wstring(counter++);
  removeTree(dir);
  if (!CreateDirectoryW(dir.c_str(), nullptr)) return;
  // Set only once the folder exists: an empty windirPath tells the destructor that there is
  // nothing to remove.
  windirPath = narrowText(dir);
  const std::wstring folder = dir + L"\\System32\\OpenSSH";
  CreateDirectoryW((dir + L"\\System32").c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  succeeded = withClient ? installStandin(folder + L"\\ssh.exe") : true;
}

StandinWindows::~StandinWindows() {
  if (windirPath.empty()) return;
  // A stand-in that was just terminated may still hold its file for a moment.
  const std::wstring dir = widenText(windirPath);
  for (int i = 0; i < 50 && GetFileAttributesW(dir.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) {
    removeTree(dir);
    if (GetFileAttributesW(dir.c_str()) != INVALID_FILE_ATTRIBUTES) Sleep(20);
  }
}

ScopedEnv::ScopedEnv(const wchar_t* name, const std::string& value) : nameText(name) {
  // Without a buffer the call returns the size including the final null, or 0 for an unset
  // variable. For "abc" need is 4 and the second call returns 3, the length kept.
  const DWORD need = GetEnvironmentVariableW(name, nullptr, 0);
  if (need > 0) {
    std::wstring old(need, L'\0');
    const DWORD got = GetEnvironmentVariableW(name, old.data(), need);
    old.resize(got < need ? got : 0);
    previous = old;
    had = true;
  }
  SetEnvironmentVariableW(name, widenText(value).c_str());
}

ScopedEnv::~ScopedEnv() { SetEnvironmentVariableW(nameText.c_str(), had ? previous.c_str() : nullptr); }

bool fileExists(const std::string& path) {
  return GetFileAttributesW(widenText(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool underWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

namespace {

// The type name of a kernel object ("File", "Process", "Event", ...).
std::wstring objectType(HANDLE h) {
  using QueryObject = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  static const QueryObject query = reinterpret_cast<QueryObject>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  // The layout of the counted string that starts the result. length is in bytes: "File" has 8,
  // which the division below turns into 4 characters.
  struct TypeName {
    USHORT length;
    USHORT room;
    const wchar_t* text;
  };
  alignas(8) unsigned char info[1024] = {};
  ULONG len = 0;
  if (!query || query(h, 2 /* ObjectTypeInformation */, info, sizeof info, &len) != 0) return {};
  const auto* name = reinterpret_cast<const TypeName*>(info);
  return std::wstring(name->text, name->length / sizeof(wchar_t));
}

}  // namespace

void startWineDesktop() {
  if (underWine()) GetDesktopWindow();
}

unsigned long openHandles() {
  // Handle values are small multiples of 4, handed out from the bottom up; a
  // long run of unused values past the last used one ends the table.
  unsigned long counted = 0;
  int unused = 0;
  for (ULONG_PTR value = 4; value < 0x100000 && unused < 4096; value += 4) {
    const HANDLE h = reinterpret_cast<HANDLE>(value);
    DWORD flags = 0;
    if (!GetHandleInformation(h, &flags)) {
      ++unused;
      continue;
    }
    unused = 0;
    const std::wstring type = objectType(h);
    if (type == L"File" || type == L"Process" ||
        (type == L"Thread" && GetProcessIdOfThread(h) != GetCurrentProcessId()))
      ++counted;
  }
  return counted;
}

bool processEnded(unsigned long pid, std::chrono::milliseconds limit) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  // This error means that no process has the id. Other failures, such as denied access, do not
  // show that it ended and give false.
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
  const DWORD r = WaitForSingleObject(process, static_cast<DWORD>(limit.count()));
  CloseHandle(process);
  return r == WAIT_OBJECT_0;
}

bool endsWithin(std::chrono::milliseconds limit, std::function<void()> work) {
  // Shared with the thread, because work may outlast this call and sets the promise even then.
  // Whatever work refers to must live as long.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ended = done->get_future();
  runDetached([done, work = std::move(work)] {
    work();
    done->set_value();
  });
  // A future taken from a promise, unlike one from std::async, does not block in its destructor,
  // so overdue work cannot delay the return.
  return ended.wait_for(limit) == std::future_status::ready;
}

unsigned long numberAfter(const std::string& text, const std::string& key) {
  // For "pid=42 x" and key "pid", at is 0 and the number is read from 0 + 3 + 1 = 4.
  const auto at = text.find(key + "=");
  if (at == std::string::npos) return 0;
  return std::strtoul(text.c_str() + at + key.size() + 1, nullptr, 10);
}

}  // namespace skarvell::test
