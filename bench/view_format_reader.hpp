#pragma once
// The character format of a piece of a pane view in the program under test,
// read as the view tail reader reads text: EM_EXSETSEL and EM_GETCHARFORMAT
// carry only pointers into memory allocated in the program's process, and
// the format comes back by ReadProcessMemory. The view's selection is put
// back as it was.
#include <windows.h>
#include <richedit.h>

#include <cstdio>
#include <optional>
#include <string>

#include "gui_driver.hpp"

namespace skarvell::bench {

// What a reader sees of a piece's look: its colours and the effects that
// change how it is drawn. A piece in more than one format reads as mixed.
struct ViewCharFormat {
  static constexpr DWORD shownEffects =
      CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT | CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;
  static constexpr DWORD uniformMask = CFM_COLOR | CFM_BACKCOLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;

  bool uniform = false;
  COLORREF text = 0, back = 0;
  DWORD effects = 0;

  bool sameLook(const ViewCharFormat& o) const {
    return uniform && o.uniform && effects == o.effects && ((effects & CFE_AUTOCOLOR) || text == o.text) &&
           ((effects & CFE_AUTOBACKCOLOR) || back == o.back);
  }
  std::string describe() const {
    char out[96];
    std::snprintf(out, sizeof out, "%stext %06lX, back %06lX, effects %04lX", uniform ? "" : "mixed: ",
                  static_cast<unsigned long>(text), static_cast<unsigned long>(back),
                  static_cast<unsigned long>(effects));
    return out;
  }
};

class ViewFormatReader {
public:
  explicit ViewFormatReader(DWORD pid) {
    process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process != nullptr)
      remote = static_cast<char*>(VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  }
  ~ViewFormatReader() {
    if (remote != nullptr) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    if (process != nullptr) CloseHandle(process);
  }
  ViewFormatReader(const ViewFormatReader&) = delete;
  ViewFormatReader& operator=(const ViewFormatReader&) = delete;

  bool ready() const { return remote != nullptr; }

  // The view's length in its characters (line ends as one), -1 when unknown.
  long length(HWND view) const {
    const GETTEXTLENGTHEX how{GTL_NUMCHARS | GTL_PRECISE, 1200};
    if (!put(lengthAt, &how, sizeof how)) return -1;
    bool ok = false;
    const auto got = static_cast<long>(
        gui::sendMessage(view, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(remote + lengthAt), 0, &ok));
    return ok ? got : -1;
  }

  // The format of the view's characters [from, to).
  std::optional<ViewCharFormat> format(HWND view, long from, long to) const {
    if (!ready() || from >= to) return std::nullopt;
    bool ok = false;
    gui::sendMessage(view, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(remote + oldSelAt), &ok);
    if (!ok) return std::nullopt;
    const CHARRANGE piece{from, to};
    CHARFORMAT2W asked{};
    asked.cbSize = sizeof asked;
    if (!put(selAt, &piece, sizeof piece) || !put(formatAt, &asked, sizeof asked)) return std::nullopt;
    gui::sendMessage(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(remote + selAt), &ok);
    bool got = ok;
    gui::sendMessage(view, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(remote + formatAt), &ok);
    got = got && ok;
    gui::sendMessage(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(remote + oldSelAt));
    CHARFORMAT2W read{};
    SIZE_T n = 0;
    if (!got || !ReadProcessMemory(process, remote + formatAt, &read, sizeof read, &n) || n != sizeof read)
      return std::nullopt;
    ViewCharFormat f;
    f.uniform = (read.dwMask & ViewCharFormat::uniformMask) == ViewCharFormat::uniformMask;
    f.text = read.crTextColor;
    f.back = read.crBackColor;
    f.effects = read.dwEffects & ViewCharFormat::shownEffects;
    return f;
  }

private:
  static constexpr std::size_t lengthAt = 0, selAt = 64, oldSelAt = 128, formatAt = 256;

  bool put(std::size_t at, const void* data, std::size_t size) const {
    SIZE_T written = 0;
    return WriteProcessMemory(process, remote + at, data, size, &written) && written == size;
  }

  HANDLE process = nullptr;
  char* remote = nullptr;
};

}  // namespace skarvell::bench
