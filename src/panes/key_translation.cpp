#include "panes/key_translation.hpp"

#include "common/text.hpp"
#include "common/utf16_text.hpp"
#include "protocols/protocols.hpp"

namespace skarvell {
namespace {

KeyAction sends(std::string bytes) { return {KeyAction::Kind::send, std::move(bytes)}; }
KeyAction does(KeyAction::Kind kind) { return {kind, {}}; }
KeyAction cursorKey(char finalLetter) {
  return {KeyAction::Kind::send, std::string("\x1b[") + finalLetter, finalLetter};
}

// Page Up/Down, Home, End and the arrows, whatever Ctrl and Shift are doing.
std::optional<KeyAction> navigationKey(unsigned key) {
  switch (key) {
    case vk::pageUp: return sends("\x1b[5~");
    case vk::pageDown: return sends("\x1b[6~");
    case vk::end: return cursorKey('F');
    case vk::home: return cursorKey('H');
    case vk::left: return cursorKey('D');
    case vk::up: return cursorKey('A');
    case vk::right: return cursorKey('C');
    case vk::down: return cursorKey('B');
    default: return std::nullopt;
  }
}

// Delete and F1-F12 as xterm sends them, whatever Ctrl and Shift are doing.
std::optional<std::string> editingOrFunctionKey(unsigned key) {
  static constexpr const char* functionKeys[] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",
                                                 "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~",
                                                 "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
  if (key >= vk::f1 && key <= vk::f12) return functionKeys[key - vk::f1];
  if (key == vk::del) return "\x1b[3~";
  return std::nullopt;
}

// The control code Ctrl makes of a key. Letters by their key, which every
// layout names by the letter it types. The rest by the character the layout
// puts on the key with the Shift state held: Ctrl turns '@' to '_' into
// 0x00-0x1F and the blank into NUL, so Ctrl+^ is Ctrl+Shift+6 on a US
// keyboard and the key left of 1 on a German one. Where a layout has such a
// character behind AltGr, out of Ctrl's reach, the keys that carry it on a
// US keyboard type it still: Ctrl+Space and Ctrl+2 NUL, Ctrl+6 RS, Ctrl+- US.
std::optional<char> controlCode(unsigned key, bool shift, const LayoutPlaces& places) {
  if (key >= 'A' && key <= 'Z') return static_cast<char>(key - 'A' + 1);
  if (places) {
    for (char c : {'@', '[', '\\', ']', '^', '_', ' '}) {
      const std::optional<KeyPlace> place = places(c);
      if (place && place->virtualKey == key && place->shift == shift)
        return static_cast<char>(c == ' ' ? 0 : c & 0x1F);
    }
  }
  switch (key) {
    case vk::space:
    case '2': return '\x00';
    case '6': return '\x1e';
    case vk::oemMinus: return '\x1f';
    default: return std::nullopt;
  }
}

// The codes below the blank a line editor takes; it never got the others.
bool lineEditorTakes(std::uint32_t code) {
  return code >= 0x20 || code == '\r' || code == '\b' || code == '\t';
}

}  // namespace

KeyMode keyModeOf(const terminalTab& pane) {
  const ProtocolRow* row = findProtocol(pane.proto);
  return row != nullptr && row->editsLines ? KeyMode::lineEditor : KeyMode::terminal;
}

std::string KeyAction::bytesFor(bool applicationCursorKeys) const {
  if (cursorKey != 0 && applicationCursorKeys) return std::string("\x1bO") + cursorKey;
  return bytes;
}

KeyAction keyDownAction(unsigned key, KeyModifiers held, KeyMode mode, const LayoutPlaces& places) {
  using Kind = KeyAction::Kind;
  const bool ctrl = held.ctrl && !held.alt;  // Ctrl+Alt is AltGr, typing the layout's characters
  if (ctrl && key == 'V') return does(Kind::paste);
  if (ctrl && key == 'C') return held.shift ? does(Kind::copy) : sends("\x03");
  if (ctrl && held.shift && key == 'R') return does(Kind::reconnect);
  if (ctrl && held.shift && key == 'B') return does(Kind::typeToAll);
  if (ctrl && held.shift && key == 'F') return does(Kind::find);
  // Ctrl+Break (the key's code is VK_CANCEL): the line's break, not the
  // Ctrl+C the layout makes of it.
  if (ctrl && key == vk::cancel) return does(Kind::breakSignal);
  // Alt with a key is the window's (Alt+F4) or a character, on WM_SYSCHAR.
  if (held.alt && !held.ctrl) return {};
  if (auto navigation = navigationKey(key)) return *navigation;
  if (mode == KeyMode::lineEditor) return {};
  if (key == vk::insert) {
    if (held.ctrl) return {};  // Ctrl+Insert: the view copies its selection
    return held.shift ? does(Kind::paste) : sends("\x1b[2~");
  }
  if (auto bytes = editingOrFunctionKey(key)) return sends(*bytes);
  if (ctrl)
    if (auto code = controlCode(key, held.shift, places)) return sends(std::string(1, *code));
  return {};
}

void Utf16Joiner::join(std::uint32_t code, std::string& out) {
  const bool high = code >= 0xD800 && code <= 0xDBFF;
  const bool low = code >= 0xDC00 && code <= 0xDFFF;
  if (pendingHigh && !low) {
    appendUtf8(out, 0xFFFD);  // a high half whose partner never came
    pendingHigh = 0;
  }
  if (high) {
    pendingHigh = static_cast<char16_t>(code);
  } else if (low && pendingHigh) {
    appendUtf8(out, 0x10000 + ((static_cast<char32_t>(pendingHigh) - 0xD800) << 10) + (code - 0xDC00));
    pendingHigh = 0;
  } else {
    appendUtf8(out, low ? 0xFFFD : static_cast<char32_t>(code));
  }
}

KeyAction KeyTranslator::keyDown(unsigned key, KeyModifiers held, KeyMode mode, const LayoutPlaces& places) {
  KeyAction action = keyDownAction(key, held, mode, places);
  takenKey = action.kind == KeyAction::Kind::passOn ? 0 : key;
  // Navigation and function keys make no character, so none is waited for:
  // a character that comes while one of them is down is someone else's.
  const bool makesNoCharacter = (key >= vk::pageUp && key <= vk::down) || key == vk::insert || key == vk::del ||
                                (key >= vk::f1 && key <= vk::f24);
  dropsCharacters = takenKey != 0 && !makesNoCharacter;
  return action;
}

bool KeyTranslator::keyUp(unsigned key) {
  const bool taken = takenKey != 0 && key == takenKey;
  takenKey = 0;
  dropsCharacters = false;
  return taken;
}

std::string KeyTranslator::character(std::uint32_t code, KeyMode mode) {
  if (dropsCharacters) return {};
  std::string out;
  joiner.join(code, out);
  if (mode == KeyMode::lineEditor && !lineEditorTakes(code)) out.pop_back();
  return out;
}

std::optional<std::string> KeyTranslator::altCharacter(std::uint32_t code, KeyMode mode) {
  if (mode == KeyMode::lineEditor || code == ' ') return std::nullopt;
  if (dropsCharacters) return std::string();
  std::string bytes;
  joiner.join(code, bytes);
  if (bytes.empty()) return bytes;  // the first half of a pair
  return "\x1b" + bytes;
}

std::string clipboardUnitsToUtf8(const char16_t* units, std::size_t maxUnits) {
  if (!units) return {};
  std::size_t n = 0;
  while (n < maxUnits && units[n] != 0) ++n;
  return fromUtf16(std::u16string_view(units, n));
}

std::string clipboardBlockToUtf8(const void* block, std::size_t blockBytes) {
  const std::size_t units = blockBytes / sizeof(char16_t);
  return clipboardUnitsToUtf8(static_cast<const char16_t*>(block),
                              units < clipboardUnitLimit ? units : clipboardUnitLimit);
}

}  // namespace skarvell
