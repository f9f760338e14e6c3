#pragma once
// Reads the end of a pane view of the program under test without asking it
// for a reply that carries text (see below): shared by the GUI tests and the
// GUI benchmarks, which read views while a peer floods them.
#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <string>

#include "common/wide_text_win.hpp"
#include "gui_driver.hpp"
#include "remote_block.hpp"

namespace skarvell::gui {

// The end of a view in another process, read through EM_GETTEXTRANGE into
// memory allocated in that process: the messages carry only pointers valid
// there and small results, and the text comes back by ReadProcessMemory.
// Under Wine a reply that carries text is dangerous: EM_GETLINE's reply from
// another process carries tens of kilobytes read past the control's buffer,
// and a request to the Wine server larger than its pipe holds can be cut by
// a signal, which ends the program ("wine client error: partial write").
// One reader per program; the memory is allocated once, before any flood.
class ViewTailReader {
public:
  static constexpr long mostChars = 262144;  // more than a view holds

  explicit ViewTailReader(HWND programWindow) : block(pidOf(programWindow), blockBytes) {}

  bool ready() const { return block.ready(); }

  // About the last `chars` characters of the view (line ends as CR), as
  // UTF-8; empty when the view or the program is gone. The length and the
  // range are two messages: a view filling in older text between them grows
  // at its front, so a range taken from a stale length would end short of
  // the view's end. The read is taken again until the length held still.
  std::string tail(HWND view, long chars = 600) const {
    if (!ready()) return {};
    chars = std::clamp(chars, 1L, mostChars);
    std::string text;
    for (int attempt = 0; attempt < 20; ++attempt) {
      const long before = length(view);
      if (before <= 0) return {};
      text = range(view, std::max(0L, before - chars), before);
      if (length(view) == before) break;
    }
    return text;
  }

private:
  static constexpr std::size_t rangeAt = 0, lengthAt = 64, textAt = 128;
  static constexpr std::size_t blockBytes = textAt + (mostChars + 16) * sizeof(wchar_t);

  long length(HWND view) const { return block.viewLength(view, lengthAt); }

  std::string range(HWND view, long from, long to) const {
    TEXTRANGEW range{{from, to}, reinterpret_cast<LPWSTR>(block.at(textAt))};
    if (!block.put(rangeAt, &range, sizeof range)) return {};
    bool ok = false;
    const auto got = static_cast<std::size_t>(
        sendMessage(view, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(block.at(rangeAt)), &ok));
    if (!ok || got == 0) return {};
    std::wstring text(std::min<std::size_t>(got, static_cast<std::size_t>(to - from)), L'\0');
    text.resize(block.get(textAt, text.data(), text.size() * sizeof(wchar_t)) / sizeof(wchar_t));
    return narrowText(text);
  }

  static DWORD pidOf(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
  }

  RemoteBlock block;
};

}  // namespace skarvell::gui
