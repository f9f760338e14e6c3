// Keys typed into a pane: what each key press, character and paste turns
// into, in a terminal pane and in an FTP pane's line editor.
#include "panes/key_translation.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace skarvell {
namespace {

using Kind = KeyAction::Kind;

constexpr KeyModifiers none{};
constexpr KeyModifiers ctrl{.ctrl = true};
constexpr KeyModifiers shift{.shift = true};
constexpr KeyModifiers ctrlShift{.ctrl = true, .shift = true};
constexpr KeyModifiers alt{.alt = true};
constexpr KeyModifiers altGr{.ctrl = true, .alt = true};

constexpr unsigned escapeKey = 0x1B, oem4 = 0xDB, oem5 = 0xDC, oem6 = 0xDD;

// Where three layouts put the characters Ctrl turns into control codes
// (characters behind AltGr have no place).
LayoutPlaces layout(std::map<char, KeyPlace> places) {
  return [places = std::move(places)](char c) -> std::optional<KeyPlace> {
    const auto found = places.find(c);
    if (found == places.end()) return std::nullopt;
    return found->second;
  };
}
const LayoutPlaces us = layout({{'@', {'2', true}},
                                {'[', {oem4, false}},
                                {'\\', {oem5, false}},
                                {']', {oem6, false}},
                                {'^', {'6', true}},
                                {'_', {vk::oemMinus, true}},
                                {' ', {vk::space, false}}});
const LayoutPlaces german = layout({{'^', {oem5, false}},  // the key left of 1
                                    {'_', {vk::oemMinus, true}},
                                    {' ', {vk::space, false}}});
const LayoutPlaces french = layout({{'^', {oem6, false}},  // beside P
                                    {'_', {'8', false}},
                                    {' ', {vk::space, false}}});

struct Row {
  const char* what;
  unsigned key;
  KeyModifiers held;
  Kind kind;
  std::string bytes = {};
};

void expectRows(const Row* rows, std::size_t count, KeyMode mode, const LayoutPlaces& places) {
  for (std::size_t i = 0; i < count; ++i) {
    const Row& row = rows[i];
    const KeyAction action = keyDownAction(row.key, row.held, mode, places);
    EXPECT_EQ(action.kind, row.kind) << row.what;
    EXPECT_EQ(action.bytesFor(false), row.bytes) << row.what;
  }
}

// The program's own keys and the navigation keys, the same in every pane.
const Row everyPane[] = {
    {"Ctrl+C", 'C', ctrl, Kind::send, "\x03"},
    {"Ctrl+Shift+C", 'C', ctrlShift, Kind::copy},
    {"Ctrl+V", 'V', ctrl, Kind::paste},
    {"Ctrl+Shift+V", 'V', ctrlShift, Kind::paste},
    {"Ctrl+Shift+R", 'R', ctrlShift, Kind::reconnect},
    {"Ctrl+Shift+B", 'B', ctrlShift, Kind::typeToAll},
    {"Ctrl+Shift+F", 'F', ctrlShift, Kind::find},
    {"Ctrl+Break", vk::cancel, ctrl, Kind::breakSignal},
    {"Ctrl+Shift+Break", vk::cancel, ctrlShift, Kind::breakSignal},
    {"Page Up", vk::pageUp, none, Kind::send, "\x1b[5~"},
    {"Page Down", vk::pageDown, ctrl, Kind::send, "\x1b[6~"},
    {"Home", vk::home, none, Kind::send, "\x1b[H"},
    {"End", vk::end, shift, Kind::send, "\x1b[F"},
    {"Left", vk::left, none, Kind::send, "\x1b[D"},
    {"Up", vk::up, ctrl, Kind::send, "\x1b[A"},
    {"Right", vk::right, none, Kind::send, "\x1b[C"},
    {"Down", vk::down, none, Kind::send, "\x1b[B"},
    {"Alt+Up is the window's", vk::up, alt, Kind::passOn},
    {"Alt+F4 is the window's", vk::f1 + 3, alt, Kind::passOn},
    {"AltGr+V types the layout's character", 'V', altGr, Kind::passOn},
    {"AltGr+C types the layout's character", 'C', altGr, Kind::passOn},
    {"a letter comes as a character", 'A', none, Kind::passOn},
};

TEST(KeyTranslation, KeysOfEveryPane) {
  expectRows(everyPane, std::size(everyPane), KeyMode::terminal, us);
  expectRows(everyPane, std::size(everyPane), KeyMode::lineEditor, us);
}

TEST(KeyTranslation, TerminalKeyTable) {
  const Row rows[] = {
      {"Ctrl+A", 'A', ctrl, Kind::send, "\x01"},
      {"Ctrl+D", 'D', ctrl, Kind::send, "\x04"},
      {"Ctrl+F", 'F', ctrl, Kind::send, "\x06"},
      {"Ctrl+H", 'H', ctrl, Kind::send, "\x08"},
      {"Ctrl+R", 'R', ctrl, Kind::send, "\x12"},
      {"Ctrl+B", 'B', ctrl, Kind::send, "\x02"},
      {"Ctrl+Z", 'Z', ctrl, Kind::send, "\x1a"},
      {"Ctrl+Shift+D", 'D', ctrlShift, Kind::send, "\x04"},
      {"Ctrl+Space", vk::space, ctrl, Kind::send, std::string(1, '\0')},
      {"Ctrl+Shift+Space", vk::space, ctrlShift, Kind::send, std::string(1, '\0')},
      {"Ctrl+2", '2', ctrl, Kind::send, std::string(1, '\0')},
      {"Ctrl+@", '2', ctrlShift, Kind::send, std::string(1, '\0')},
      {"Ctrl+[", oem4, ctrl, Kind::send, "\x1b"},
      {"Ctrl+\\", oem5, ctrl, Kind::send, "\x1c"},
      {"Ctrl+]", oem6, ctrl, Kind::send, "\x1d"},
      {"Ctrl+^", '6', ctrlShift, Kind::send, "\x1e"},
      {"Ctrl+6", '6', ctrl, Kind::send, "\x1e"},
      {"Ctrl+_", vk::oemMinus, ctrlShift, Kind::send, "\x1f"},
      {"Ctrl+-", vk::oemMinus, ctrl, Kind::send, "\x1f"},
      {"Ctrl+{ has no code", oem4, ctrlShift, Kind::passOn},
      {"Ctrl+1 has no code", '1', ctrl, Kind::passOn},
      {"Escape comes as a character", escapeKey, none, Kind::passOn},
      {"Alt+X comes as a character", 'X', alt, Kind::passOn},
      {"AltGr+Q ('@' on German keys)", 'Q', altGr, Kind::passOn},
      {"AltGr+2", '2', altGr, Kind::passOn},
      {"Insert", vk::insert, none, Kind::send, "\x1b[2~"},
      {"Shift+Insert", vk::insert, shift, Kind::paste},
      {"Ctrl+Insert copies in the view", vk::insert, ctrl, Kind::passOn},
      {"Delete", vk::del, none, Kind::send, "\x1b[3~"},
      {"Shift+Delete", vk::del, shift, Kind::send, "\x1b[3~"},
      {"F1", vk::f1, none, Kind::send, "\x1bOP"},
      {"F2", vk::f1 + 1, none, Kind::send, "\x1bOQ"},
      {"F3", vk::f1 + 2, none, Kind::send, "\x1bOR"},
      {"F4", vk::f1 + 3, none, Kind::send, "\x1bOS"},
      {"F5", vk::f1 + 4, none, Kind::send, "\x1b[15~"},
      {"F6", vk::f1 + 5, none, Kind::send, "\x1b[17~"},
      {"F7", vk::f1 + 6, none, Kind::send, "\x1b[18~"},
      {"F8", vk::f1 + 7, none, Kind::send, "\x1b[19~"},
      {"F9", vk::f1 + 8, none, Kind::send, "\x1b[20~"},
      {"F10", vk::f10, none, Kind::send, "\x1b[21~"},
      {"Shift+F10", vk::f10, shift, Kind::send, "\x1b[21~"},
      {"F11", vk::f1 + 10, none, Kind::send, "\x1b[23~"},
      {"F12", vk::f12, ctrl, Kind::send, "\x1b[24~"},
      {"F13 is not sent", vk::f12 + 1, none, Kind::passOn},
  };
  expectRows(rows, std::size(rows), KeyMode::terminal, us);
}

// The control codes of the characters a layout puts elsewhere follow the
// layout; those it puts behind AltGr stay on the keys of a US keyboard.
TEST(KeyTranslation, ControlCodesFollowTheLayout) {
  const Row germanRows[] = {
      {"Ctrl+^, left of 1", oem5, ctrl, Kind::send, "\x1e"},
      {"Ctrl+_", vk::oemMinus, ctrlShift, Kind::send, "\x1f"},
      {"Ctrl+2 ('@' is AltGr+Q)", '2', ctrl, Kind::send, std::string(1, '\0')},
      {"Ctrl+6", '6', ctrl, Kind::send, "\x1e"},
      {"Ctrl+Shift+^ is '°'", oem5, ctrlShift, Kind::passOn},
      {"Ctrl+\xC3\xBC ('[' is AltGr+8)", oem4, ctrl, Kind::passOn},
  };
  expectRows(germanRows, std::size(germanRows), KeyMode::terminal, german);
  const Row frenchRows[] = {
      {"Ctrl+_ is Ctrl+8", '8', ctrl, Kind::send, "\x1f"},
      {"Ctrl+^ beside P", oem6, ctrl, Kind::send, "\x1e"},
      {"Ctrl+Space", vk::space, ctrl, Kind::send, std::string(1, '\0')},
      {"Ctrl+A is the key that types A", 'A', ctrl, Kind::send, "\x01"},
  };
  expectRows(frenchRows, std::size(frenchRows), KeyMode::terminal, french);
  const Row unknownLayout[] = {
      {"Ctrl+2", '2', ctrlShift, Kind::send, std::string(1, '\0')},
      {"Ctrl+6", '6', ctrlShift, Kind::send, "\x1e"},
      {"Ctrl+-", vk::oemMinus, ctrlShift, Kind::send, "\x1f"},
      {"Ctrl+[", oem4, ctrl, Kind::passOn},
  };
  expectRows(unknownLayout, std::size(unknownLayout), KeyMode::terminal, LayoutPlaces{});
}

TEST(KeyTranslation, LineEditorKeepsItsKeys) {
  const Row rows[] = {
      {"Ctrl+D", 'D', ctrl, Kind::passOn},
      {"Ctrl+Space", vk::space, ctrl, Kind::passOn},
      {"Ctrl+^", '6', ctrlShift, Kind::passOn},
      {"Insert", vk::insert, none, Kind::passOn},
      {"Shift+Insert", vk::insert, shift, Kind::passOn},
      {"Delete", vk::del, none, Kind::passOn},
      {"F1", vk::f1, none, Kind::passOn},
      {"F10", vk::f10, none, Kind::passOn},
  };
  expectRows(rows, std::size(rows), KeyMode::lineEditor, us);
}

TEST(KeyTranslation, CursorKeysFollowTheCursorKeyMode) {
  const struct {
    unsigned key;
    const char* normal;
    const char* application;
  } keys[] = {{vk::up, "\x1b[A", "\x1bOA"},      {vk::down, "\x1b[B", "\x1bOB"},
              {vk::right, "\x1b[C", "\x1bOC"},   {vk::left, "\x1b[D", "\x1bOD"},
              {vk::home, "\x1b[H", "\x1bOH"},    {vk::end, "\x1b[F", "\x1bOF"},
              {vk::pageUp, "\x1b[5~", "\x1b[5~"}, {vk::del, "\x1b[3~", "\x1b[3~"},
              {vk::f1, "\x1bOP", "\x1bOP"}};
  for (const auto& k : keys) {
    const KeyAction action = keyDownAction(k.key, none, KeyMode::terminal, us);
    EXPECT_EQ(action.bytesFor(false), k.normal) << k.key;
    EXPECT_EQ(action.bytesFor(true), k.application) << k.key;
  }
  const KeyAction ctrlD = keyDownAction('D', ctrl, KeyMode::terminal, us);
  EXPECT_EQ(ctrlD.bytesFor(true), "\x04");
}

TEST(KeyTranslation, CharactersOfATerminal) {
  KeyTranslator t;
  const struct {
    std::uint32_t code;
    std::string bytes;
  } rows[] = {{0x1B, "\x1b"}, {0x01, "\x01"},        {0x00, std::string(1, '\0')},
              {0x0A, "\n"},   {0x1F, "\x1f"},        {0x03, "\x03"},
              {0x0D, "\r"},   {0x08, "\b"},          {0x09, "\t"},
              {'a', "a"},     {0x7F, "\x7f"},        {0xE9, "\u00e9"}};
  for (const auto& row : rows) EXPECT_EQ(t.character(row.code, KeyMode::terminal), row.bytes) << row.code;
}

TEST(KeyTranslation, CharactersOfALineEditor) {
  KeyTranslator t;
  EXPECT_EQ(t.character(0x0D, KeyMode::lineEditor), "\r");
  EXPECT_EQ(t.character(0x08, KeyMode::lineEditor), "\b");
  EXPECT_EQ(t.character(0x09, KeyMode::lineEditor), "\t");
  EXPECT_EQ(t.character('a', KeyMode::lineEditor), "a");
  EXPECT_EQ(t.character(0x7F, KeyMode::lineEditor), "\x7f");
  EXPECT_EQ(t.character(0xE9, KeyMode::lineEditor), "\u00e9");
  for (std::uint32_t dropped : {0x16u, 0x03u, 0x00u, 0x1Bu, 0x0Au, 0x01u, 0x1Fu})
    EXPECT_EQ(t.character(dropped, KeyMode::lineEditor), "") << dropped;
  EXPECT_EQ(t.altCharacter('x', KeyMode::lineEditor), std::nullopt);  // left to the window, as ever
}

TEST(KeyTranslation, SurrogatePairsBecomeOneCharacter) {
  KeyTranslator t;
  EXPECT_EQ(t.character(0xD83D, KeyMode::terminal), "");
  EXPECT_EQ(t.character(0xDE00, KeyMode::terminal), "\U0001F600");
  EXPECT_EQ(t.character(0xDE00, KeyMode::terminal), "\uFFFD");  // a low half alone
  EXPECT_EQ(t.character(0xD83D, KeyMode::terminal), "");
  EXPECT_EQ(t.character('x', KeyMode::terminal), "\uFFFDx");  // a high half whose partner never came
  EXPECT_EQ(t.altCharacter(0xD83D, KeyMode::terminal), "");
  EXPECT_EQ(t.altCharacter(0xDE00, KeyMode::terminal), "\x1b\U0001F600");  // one ESC for the pair
}

// The message loop makes characters of a key after its key-down: a key
// taken on its way down sends once, whatever the layout makes of it.
TEST(KeyTranslation, NoKeyActsTwice) {
  KeyTranslator t;
  const auto down = [&](unsigned key, KeyModifiers held) {
    return t.keyDown(key, held, KeyMode::terminal, us);
  };
  EXPECT_EQ(down('6', ctrlShift).bytes, "\x1e");
  EXPECT_EQ(t.character(0x1E, KeyMode::terminal), "");
  EXPECT_TRUE(t.keyUp('6'));
  EXPECT_EQ(down(vk::space, ctrl).bytes, std::string(1, '\0'));
  EXPECT_EQ(t.character(' ', KeyMode::terminal), "");  // Windows makes a blank of Ctrl+Space
  EXPECT_TRUE(t.keyUp(vk::space));
  EXPECT_EQ(down('R', ctrlShift).kind, Kind::reconnect);
  EXPECT_EQ(t.character(0x12, KeyMode::terminal), "");
  EXPECT_TRUE(t.keyUp('R'));
  EXPECT_EQ(down('V', ctrl).kind, Kind::paste);
  EXPECT_EQ(t.character(0x16, KeyMode::terminal), "");
  EXPECT_TRUE(t.keyUp('V'));
  // The character Windows makes of Ctrl+Break is Ctrl+C's.
  EXPECT_EQ(down(vk::cancel, ctrl).kind, Kind::breakSignal);
  EXPECT_EQ(t.character(0x03, KeyMode::terminal), "");
  EXPECT_TRUE(t.keyUp(vk::cancel));
  // A key left to the layout sends its character.
  EXPECT_EQ(down(escapeKey, none).kind, Kind::passOn);
  EXPECT_EQ(t.character(0x1B, KeyMode::terminal), "\x1b");
  EXPECT_FALSE(t.keyUp(escapeKey));
  // Alt+key: ESC before the character; Alt+Space stays the window menu's.
  EXPECT_EQ(down('X', alt).kind, Kind::passOn);
  EXPECT_EQ(t.altCharacter('x', KeyMode::terminal), "\x1bx");
  EXPECT_FALSE(t.keyUp('X'));
  EXPECT_EQ(t.altCharacter(' ', KeyMode::terminal), std::nullopt);
  // F10 is taken up too, or its release would open the menu bar.
  EXPECT_EQ(down(vk::f10, none).bytes, "\x1b[21~");
  EXPECT_TRUE(t.keyUp(vk::f10));
  // A key that makes no character (an arrow, a function key) waits for
  // none: a character that comes while it is down is sent (another
  // program's, an input method's).
  EXPECT_EQ(down(vk::f10, none).bytes, "\x1b[21~");
  EXPECT_EQ(t.character('q', KeyMode::terminal), "q");
  EXPECT_TRUE(t.keyUp(vk::f10));
  // Held down, a taken key repeats; the next key down is no longer its.
  EXPECT_EQ(down('D', ctrl).bytes, "\x04");
  EXPECT_EQ(down('D', ctrl).bytes, "\x04");
  EXPECT_EQ(t.character(0x04, KeyMode::terminal), "");
  EXPECT_EQ(down('A', none).kind, Kind::passOn);
  EXPECT_EQ(t.character('a', KeyMode::terminal), "a");
  EXPECT_FALSE(t.keyUp('D'));
  // Focus moving away drops a key whose release went elsewhere.
  EXPECT_EQ(down('D', ctrl).bytes, "\x04");
  t.forgetKeys();
  EXPECT_EQ(t.character('q', KeyMode::terminal), "q");
}

TEST(KeyTranslation, PaneModeFollowsItsProtocol) {
  EXPECT_EQ(keyModeOf(*makeTerminalTab(nullptr, "t", "FTP")), KeyMode::lineEditor);
  for (const char* proto : {"Telnet", "SSH", "Console"})
    EXPECT_EQ(keyModeOf(*makeTerminalTab(nullptr, "t", proto)), KeyMode::terminal) << proto;
}

TEST(Clipboard, UnitsAreCutAndDecoded) {
  std::u16string big(300000, u'x');
  EXPECT_EQ(clipboardUnitsToUtf8(big.c_str()).size(), clipboardUnitLimit);
  const std::u16string mixed = u"a\u00e9\xD83D\xDE00z";
  EXPECT_EQ(clipboardUnitsToUtf8(mixed.c_str()), "a\u00e9\U0001F600z");
  const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
  EXPECT_EQ(clipboardUnitsToUtf8(lone), "a\uFFFDb\uFFFD");
  const char16_t stops[] = {u'a', 0, u'b', 0};
  EXPECT_EQ(clipboardUnitsToUtf8(stops), "a");
  EXPECT_EQ(clipboardUnitsToUtf8(nullptr), "");
}

// Clipboard text without a closing 0 ends with its block: exactly sized heap
// blocks, so a read past the end is caught by the address sanitizer.
TEST(Clipboard, BlockWithoutAClosingZeroEndsAtItsSize) {
  const struct {
    std::u16string units;
    std::size_t bytes;
    std::string want;
  } cases[] = {
      {u"abc", 6, "abc"},
      {u"abcd", 7, "abc"},                 // an odd last byte is no unit
      {u"a\xD83D", 4, "a\uFFFD"},          // a high half cut off by the block's end
      {u"ab", 0, ""},
      {std::u16string(u"a\0b", 3), 6, "a"},  // a 0 inside still ends the text
  };
  for (const auto& c : cases) {
    auto block = std::make_unique<unsigned char[]>(c.bytes);
    std::memcpy(block.get(), c.units.data(), c.bytes);
    EXPECT_EQ(clipboardBlockToUtf8(block.get(), c.bytes), c.want) << c.bytes;
  }
  const std::u16string big(300000, u'x');
  EXPECT_EQ(clipboardBlockToUtf8(big.data(), big.size() * 2).size(), clipboardUnitLimit);
  EXPECT_EQ(clipboardBlockToUtf8(nullptr, 10), "");
}

}  // namespace
}  // namespace skarvell
