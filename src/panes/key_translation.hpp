#pragma once
// What a key typed into a pane sends to the remote side.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skarvell {

// Bytes for a navigation key on WM_KEYDOWN (Page Up/Down, End, Home, arrows),
// whatever the state of Ctrl and Shift; nothing for any other key.
std::optional<std::string> navigationKeyBytes(unsigned virtualKey);

// Turns WM_CHAR character codes into bytes. Enter sends CR, Backspace BS,
// Tab and every code from the blank up its UTF-8 form; the rest nothing.
// The two halves of a character outside the Basic Multilingual Plane arrive
// as two messages and are sent together as one character.
class CharTranslator {
public:
  std::string translate(std::uint32_t code);

private:
  char16_t pendingHigh = 0;
};

// Pasted text as it is sent: CR LF and then any LF left become CR.
std::string pasteText(std::string_view clipboard);

// Clipboard UTF-16 units (up to the first 0, never more than `maxUnits`)
// as UTF-8; an unpaired surrogate becomes U+FFFD.
inline constexpr std::size_t clipboardUnitLimit = 250000;
std::string clipboardUnitsToUtf8(const char16_t* units, std::size_t maxUnits = clipboardUnitLimit);

// The text of a clipboard memory block of `blockBytes` bytes, as above but
// never reading past the block: clipboard text need not end with a 0, and
// reading on would send whatever memory follows it to the remote side.
std::string clipboardBlockToUtf8(const void* block, std::size_t blockBytes);

}  // namespace skarvell
