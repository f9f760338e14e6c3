#pragma once
// A block of memory in the program under test, for the messages whose
// parameters must be pointers valid there (a rich edit's EM_GETTEXTRANGE,
// EM_GETCHARFORMAT, EM_GETTEXTLENGTHEX): the test writes what a message
// reads and reads back what it wrote with Read/WriteProcessMemory. One
// owner of the process handle and the block; freed with it.
#include <windows.h>
#include <richedit.h>

#include <cstddef>

#include "gui_driver.hpp"

namespace skarvell::gui {

class RemoteBlock {
public:
  RemoteBlock(DWORD pid, std::size_t bytes) {
    process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process != nullptr)
      base = static_cast<char*>(VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  }
  ~RemoteBlock() {
    if (base != nullptr) VirtualFreeEx(process, base, 0, MEM_RELEASE);
    if (process != nullptr) CloseHandle(process);
  }
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;

  bool ready() const { return base != nullptr; }
  // The address `offset` into the block, as the program sees it.
  char* at(std::size_t offset) const { return base + offset; }

  bool put(std::size_t offset, const void* data, std::size_t size) const {
    SIZE_T written = 0;
    return WriteProcessMemory(process, base + offset, data, size, &written) && written == size;
  }
  // The bytes read back (fewer when the read fell short).
  std::size_t get(std::size_t offset, void* data, std::size_t size) const {
    SIZE_T read = 0;
    return ReadProcessMemory(process, base + offset, data, size, &read) ? read : 0;
  }

  // A rich edit's length in its characters (line ends as one), through the
  // block at `offset`; -1 when unknown.
  long viewLength(HWND view, std::size_t offset) const {
    const GETTEXTLENGTHEX how{GTL_NUMCHARS | GTL_PRECISE, 1200};
    if (!put(offset, &how, sizeof how)) return -1;
    bool ok = false;
    const auto got =
        static_cast<long>(sendMessage(view, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(at(offset)), 0, &ok));
    return ok ? got : -1;
  }

private:
  HANDLE process = nullptr;
  char* base = nullptr;
};

}  // namespace skarvell::gui
