#include "panes/key_translation.hpp"

#include "common/text.hpp"

namespace skarvell {

std::optional<std::string> navigationKeyBytes(unsigned virtualKey) {
  switch (virtualKey) {
    case 0x21: return std::string("\x1b[5~");  // Page Up
    case 0x22: return std::string("\x1b[6~");  // Page Down
    case 0x23: return std::string("\x1b[F");   // End
    case 0x24: return std::string("\x1b[H");   // Home
    case 0x25: return std::string("\x1b[D");   // Left
    case 0x26: return std::string("\x1b[A");   // Up
    case 0x27: return std::string("\x1b[C");   // Right
    case 0x28: return std::string("\x1b[B");   // Down
    default: return std::nullopt;
  }
}

std::string CharTranslator::translate(std::uint32_t code) {
  const bool high = code >= 0xD800 && code <= 0xDBFF;
  const bool low = code >= 0xDC00 && code <= 0xDFFF;
  std::string out;
  if (pendingHigh && !low) {
    appendUtf8(out, 0xFFFD);  // a high half whose partner never came
    pendingHigh = 0;
  }
  if (high) {
    pendingHigh = static_cast<char16_t>(code);
    return out;
  }
  if (low) {
    if (pendingHigh) {
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(pendingHigh) - 0xD800) << 10) +
                          (code - 0xDC00);
      pendingHigh = 0;
      appendUtf8(out, cp);
    } else {
      appendUtf8(out, 0xFFFD);
    }
    return out;
  }
  switch (code) {
    case 0x16:  // Ctrl+V, Ctrl+C and NUL are handled on WM_KEYDOWN
    case 0x03:
    case 0x00:
      return out;
    case 0x0D:
      return out + "\r";
    case 0x08:
      return out + "\b";
    case 0x09:
      return out + "\t";
    default:
      if (code >= 0x20) appendUtf8(out, static_cast<char32_t>(code));
      return out;
  }
}

std::string pasteText(std::string_view clipboard) {
  std::string out;
  out.reserve(clipboard.size());
  for (std::size_t i = 0; i < clipboard.size(); ++i) {
    const char c = clipboard[i];
    if (c == '\r' && i + 1 < clipboard.size() && clipboard[i + 1] == '\n') {
      out.push_back('\r');
      ++i;
    } else if (c == '\n') {
      out.push_back('\r');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string clipboardUnitsToUtf8(const char16_t* units, std::size_t maxUnits) {
  std::string out;
  if (!units) return out;
  std::size_t n = 0;
  while (n < maxUnits && units[n] != 0) ++n;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

std::string clipboardBlockToUtf8(const void* block, std::size_t blockBytes) {
  const std::size_t units = blockBytes / sizeof(char16_t);
  return clipboardUnitsToUtf8(static_cast<const char16_t*>(block),
                              units < clipboardUnitLimit ? units : clipboardUnitLimit);
}

}  // namespace skarvell
