#pragma once
// What a key typed into a pane does: the bytes it sends to the remote side,
// or the program's own command it stands for. Works on the window system's
// key codes (virtual keys, UTF-16 character messages) without its headers.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "panes/terminal_tab.hpp"

namespace skarvell {

// The virtual keys the translation names.
namespace vk {
inline constexpr unsigned cancel = 0x03, space = 0x20, pageUp = 0x21, pageDown = 0x22, end = 0x23, home = 0x24,
                          left = 0x25, up = 0x26, right = 0x27, down = 0x28, insert = 0x2D,
                          del = 0x2E, f1 = 0x70, f10 = 0x79, f12 = 0x7B, f24 = 0x87,
                          oemMinus = 0xBD;
}  // namespace vk

// How a pane takes keys. A terminal (Telnet, SSH, serial) gets every key a
// terminal sends; a pane that edits lines (FTP) only text, Enter, Backspace,
// Tab, Ctrl+C and the navigation keys, the keys its line editor knows.
enum class KeyMode { terminal, lineEditor };
KeyMode keyModeOf(const terminalTab& pane);

struct KeyModifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;  // with Ctrl too, this is AltGr, whose characters are the layout's
};

// Where the user's keyboard layout puts a character: its key, and whether
// Shift is held for it. A character typed with Ctrl or AltGr has no place.
struct KeyPlace {
  unsigned virtualKey = 0;
  bool shift = false;
};
using LayoutPlaces = std::function<std::optional<KeyPlace>(char)>;

struct KeyAction {
  enum class Kind { passOn, send, paste, copy, reconnect, typeToAll, find, breakSignal };
  Kind kind = Kind::passOn;
  std::string bytes;  // send: what goes out (for a cursor key, in normal mode)
  // A cursor key's final letter: its bytes follow the receiving pane's
  // cursor key mode (DECCKM), ESC O x when on, ESC [ x when off.
  char cursorKey = 0;

  std::string bytesFor(bool applicationCursorKeys) const;
};

// A key going down (WM_KEYDOWN, or WM_SYSKEYDOWN: F10, or a key with Alt).
// Keys with a character of their own come on WM_CHAR unless taken here: a
// Ctrl combination becomes its control code here, from the key and the
// character the layout puts on it, so that it needs no character from the
// layout and cannot collide with the program's Ctrl+Shift commands.
KeyAction keyDownAction(unsigned virtualKey, KeyModifiers held, KeyMode mode, const LayoutPlaces& places);

// Joins UTF-16 character codes into UTF-8: the two halves of a character
// outside the Basic Multilingual Plane arrive as two messages and are sent
// together as one character; a half without its partner becomes U+FFFD.
class Utf16Joiner {
public:
  // Appends the code's UTF-8 to `out` (nothing yet for a high half).
  void join(std::uint32_t code, std::string& out);

private:
  char16_t pendingHigh = 0;
};

// A pane view's key messages, in the order the message loop hands them over,
// to what they do. A key taken on its way down owns the characters the
// message loop makes of it, up to its release, so that no key acts twice.
// Keys come to one focused view at a time, so one of these serves them all.
class KeyTranslator {
public:
  KeyAction keyDown(unsigned virtualKey, KeyModifiers held, KeyMode mode, const LayoutPlaces& places);
  // True when the released key was taken on its way down, and so is no
  // one else's (F10's release would open the menu bar).
  bool keyUp(unsigned virtualKey);
  // WM_CHAR: the bytes to send, perhaps none.
  std::string character(std::uint32_t code, KeyMode mode);
  // WM_SYSCHAR (a character typed with Alt): ESC and the character's bytes;
  // nothing when the window should have it (Alt+Space opens the window
  // menu; a line editor takes no Alt keys).
  std::optional<std::string> altCharacter(std::uint32_t code, KeyMode mode);
  // Focus moved: no key is down here any more.
  void forgetKeys() {
    takenKey = 0;
    dropsCharacters = false;
  }

private:
  Utf16Joiner joiner;
  unsigned takenKey = 0;  // the key taken on its way down, until its release
  bool dropsCharacters = false;  // the taken key makes characters, which are its own
};

// Clipboard UTF-16 units (up to the first 0, never more than `maxUnits`)
// as UTF-8; an unpaired surrogate becomes U+FFFD.
inline constexpr std::size_t clipboardUnitLimit = 250000;
std::string clipboardUnitsToUtf8(const char16_t* units, std::size_t maxUnits = clipboardUnitLimit);

// The text of a clipboard memory block of `blockBytes` bytes, as above but
// never reading past the block: clipboard text need not end with a 0, and
// reading on would send whatever memory follows it to the remote side.
std::string clipboardBlockToUtf8(const void* block, std::size_t blockBytes);

}  // namespace skarvell
