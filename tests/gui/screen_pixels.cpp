/*
 * Turns what is on the display into values that GUI tests can compare. A screen grab is written to
 * a PPM file, parsed once into a byte array and then looked up by screen coordinates. An area's
 * pixels are counted by colour, and contrast ratios against the commonest colour tell text from
 * background. Rectangles come from live windows, so a picture must be taken while the window still
 * stands where it is measured. Tab texts take another path, through memory allocated in the
 * process that owns the control.
 */
#include "screen_pixels.hpp"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cctype>
#include <map>

#include "common/wide_text_win.hpp"
#include "support/host_process.hpp"

namespace skarvell::gui {

std::optional<ScreenPicture> ScreenPicture::take(const std::string& hostPath) {
  // The path goes into the shell command inside single quotes, so it must contain none itself.
  if (!test::runHostShell("xwd -root -silent | convert xwd:- -depth 8 ppm:'" + hostPath + "'",
                          std::chrono::seconds(60)))
    return std::nullopt;
  const std::string file = test::readHostFile(hostPath);
  // "P6", width, height, 255, each after white space or a "#" comment line,
  // then one white space character and the bytes.
  int fields[4] = {};
  std::size_t at = 0;
  for (int& field : fields) {
    while (at < file.size() && (std::isspace(static_cast<unsigned char>(file[at])) || file[at] == '#')) {
      if (file[at] == '#') at = file.find('\n', at);
      if (at == std::string::npos) return std::nullopt;
      ++at;
    }
    if (&field == fields) {
      if (file.compare(at, 2, "P6") != 0) return std::nullopt;
      at += 2;
      field = 6;
      continue;
    }
    std::size_t digits = 0;
    while (at + digits < file.size() && std::isdigit(static_cast<unsigned char>(file[at + digits]))) ++digits;
    // Six digits at most keep std::stoi in range and the byte count below far from overflowing a
    // 64-bit size.
    if (digits == 0 || digits > 6) return std::nullopt;
    field = std::stoi(file.substr(at, digits));
    at += digits;
  }
  const int width = fields[1], height = fields[2];
  // Exactly one byte is skipped here, not a run of white space, because the first pixel byte may
  // itself equal a blank or "#".
  const std::size_t start = at + 1;
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  if (fields[3] != 255 || width <= 0 || height <= 0 || file.size() < start + bytes) return std::nullopt;
  ScreenPicture picture;
  picture.pictureWidth = width;
  picture.pictureHeight = height;
  picture.rgb.assign(file.begin() + static_cast<std::ptrdiff_t>(start),
                     file.begin() + static_cast<std::ptrdiff_t>(start + bytes));
  return picture;
}

COLORREF ScreenPicture::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= pictureWidth || y >= pictureHeight) return 0;
  // Rows run from the top without padding, three bytes a pixel: in a picture 100 wide, (3, 2)
  // starts at (2 * 100 + 3) * 3 = 609.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(pictureWidth) +
                         static_cast<std::size_t>(x)) * 3;
  return RGB(rgb[i], rgb[i + 1], rgb[i + 2]);
}

double luminance(COLORREF colour) {
  const auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(GetRValue(colour)) + 0.7152 * channel(GetGValue(colour)) +
         0.0722 * channel(GetBValue(colour));
}

double contrastRatio(COLORREF a, COLORREF b) {
  const double la = luminance(a), lb = luminance(b);
  // The lighter colour goes on top, so the order of arguments does not matter; white on black
  // gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string describeColour(COLORREF colour) {
  return std::to_string(GetRValue(colour)) + "," + std::to_string(GetGValue(colour)) + "," +
         std::to_string(GetBValue(colour));
}

Legibility readArea(const ScreenPicture& picture, const RECT& area) {
  std::map<COLORREF, int> counts;
  int total = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      ++counts[picture.at(x, y)];
      ++total;
    }
  Legibility read;
  // An empty area keeps the defaults, contrast 1 and share 0, and so avoids the division by zero
  // below.
  if (total == 0) return read;
  int most = 0;
  // The map is sorted by colour value and the comparison is strict, so of two equally common
  // colours the lower value becomes the background.
  for (const auto& [colour, count] : counts)
    if (count > most) {
      most = count;
      read.background = colour;
    }
  read.backgroundShare = static_cast<double>(most) / total;
  read.text = read.background;
  for (const auto& [colour, count] : counts) {
    const double ratio = contrastRatio(colour, read.background);
    if (ratio > read.contrast) {
      read.contrast = ratio;
      read.text = colour;
    }
    if (ratio >= 3) read.inkPixels += count;
  }
  return read;
}

RECT clientOnScreen(HWND window, int inset) {
  RECT r{};
  GetClientRect(window, &r);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  // Right and bottom stay exclusive, as readArea's loops expect: a 100 by 20 client area with
  // inset 2 gives 96 by 16 pixels.
  return {origin.x + r.left + inset, origin.y + r.top + inset, origin.x + r.right - inset,
          origin.y + r.bottom - inset};
}

std::string tabItemText(HWND tabControl, int index) {
  DWORD pid = 0;
  GetWindowThreadProcessId(tabControl, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (process == nullptr) return "<no access>";
  constexpr int room = 256;
  // One block in the program: the item record, then the text buffer.
  const SIZE_T size = sizeof(TCITEMW) + room * sizeof(wchar_t);
  auto* remote = static_cast<std::uint8_t*>(
      VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  std::string text = "<failed>";
  if (remote != nullptr) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    // This address is valid only in the other process, where the control follows it; here it is
    // never dereferenced.
    item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(TCITEMW));
    item.cchTextMax = room;
    wchar_t buffer[room] = {};
    SIZE_T moved = 0;
    DWORD_PTR answer = 0;
    // Each step needs the one before it, and a failed one leaves "<failed>" as the result. The
    // send itself returns 0 on a timeout, while answer holds the control's own reply, so both are
    // tested.
    if (WriteProcessMemory(process, remote, &item, sizeof item, &moved) &&
        WriteProcessMemory(process, remote + sizeof(TCITEMW), buffer, sizeof buffer, &moved) &&
        SendMessageTimeoutW(tabControl, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(remote),
                            SMTO_ABORTIFHUNG, 5000, &answer) != 0 &&
        answer != 0 && ReadProcessMemory(process, remote + sizeof(TCITEMW), buffer, sizeof buffer, &moved)) {
      buffer[room - 1] = L'\0';
      text = narrowText(buffer);
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return text;
}

std::string shownLabel(std::string_view label) {
  std::string shown;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != '&') {
      shown.push_back(label[i]);
    } else if (i + 1 == label.size()) {
      shown.push_back('&');  // a last "&" marks nothing and shows
    } else if (label[i + 1] == '&') {
      shown.push_back('&');
      // Skips the second "&" of the pair, which would otherwise start a new mark: "&&&" shows as
      // "&&", one from the pair and one from the last.
      ++i;
    }
  }
  return shown;
}

}  // namespace skarvell::gui
