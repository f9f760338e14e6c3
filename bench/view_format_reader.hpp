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
#include "remote_block.hpp"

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
  explicit ViewFormatReader(DWORD pid) : block(pid, 4096) {}

  bool ready() const { return block.ready(); }

  // The view's length in its characters (line ends as one), -1 when unknown.
  long length(HWND view) const { return block.viewLength(view, lengthAt); }

  // The format of the view's characters [from, to).
  std::optional<ViewCharFormat> format(HWND view, long from, long to) const {
    if (!ready() || from >= to) return std::nullopt;
    bool ok = false;
    gui::sendMessage(view, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(block.at(oldSelAt)), &ok);
    if (!ok) return std::nullopt;
    const CHARRANGE piece{from, to};
    CHARFORMAT2W asked{};
    asked.cbSize = sizeof asked;
    if (!block.put(selAt, &piece, sizeof piece) || !block.put(formatAt, &asked, sizeof asked)) return std::nullopt;
    gui::sendMessage(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(block.at(selAt)), &ok);
    bool got = ok;
    gui::sendMessage(view, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(block.at(formatAt)), &ok);
    got = got && ok;
    gui::sendMessage(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(block.at(oldSelAt)));
    CHARFORMAT2W read{};
    if (!got || block.get(formatAt, &read, sizeof read) != sizeof read) return std::nullopt;
    ViewCharFormat f;
    f.uniform = (read.dwMask & ViewCharFormat::uniformMask) == ViewCharFormat::uniformMask;
    f.text = read.crTextColor;
    f.back = read.crBackColor;
    f.effects = read.dwEffects & ViewCharFormat::shownEffects;
    return f;
  }

private:
  static constexpr std::size_t lengthAt = 0, selAt = 64, oldSelAt = 128, formatAt = 256;

  gui::RemoteBlock block;
};

}  // namespace skarvell::bench
