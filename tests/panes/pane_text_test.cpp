#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "panes/ftp_line_editor.hpp"
#include "panes/key_translation.hpp"
#include "panes/pane_title.hpp"

namespace skarvell {
namespace {

TEST(PaneTitle, ProtocolAndHostOrNickname) {
  EXPECT_EQ(paneTitle("SSH", "10.0.0.5", ""), "SSH  10.0.0.5");
  EXPECT_EQ(paneTitle("SSH", "10.0.0.5", "  web  "), "SSH  web");
  EXPECT_EQ(paneTitle("SSH", "10.0.0.5", "   "), "SSH  10.0.0.5");
}

TEST(PaneTitle, CutAfter23CodePoints) {
  // "Telnet" + 2 blanks = 8 code points; hosts make 23 and 24 in all.
  const std::string host15 = "abcdefghijklmno";
  EXPECT_EQ(paneTitle("Telnet", host15, ""), "Telnet  " + host15);
  EXPECT_EQ(paneTitle("Telnet", host15 + "p", ""), "Telnet  abcdefghijklmn\u2026");
  // Code points, not bytes: 16 two-byte characters after the prefix.
  std::string wide;
  for (int i = 0; i < 16; ++i) wide += "\u00e9";
  std::string expected = "Telnet  ";
  for (int i = 0; i < 14; ++i) expected += "\u00e9";
  EXPECT_EQ(paneTitle("Telnet", wide, ""), expected + "\u2026");
}

TEST(PaneBanner, ThreeLinesNamingTheHost) {
  std::string rule;
  for (int i = 0; i < 40; ++i) rule += "\u2500";
  EXPECT_EQ(paneBanner("SSH", "10.0.0.5", 22),
            "Skarvell - Network Terminal\r\nSSH session \u2192 10.0.0.5:22\r\n" + rule + "\r\n");
}

TEST(KeyTranslation, NavigationKeys) {
  struct {
    unsigned vk;
    const char* bytes;
  } table[] = {{0x21, "\x1b[5~"}, {0x22, "\x1b[6~"}, {0x23, "\x1b[F"}, {0x24, "\x1b[H"},
               {0x25, "\x1b[D"},  {0x26, "\x1b[A"},  {0x27, "\x1b[C"}, {0x28, "\x1b[B"}};
  for (const auto& row : table) EXPECT_EQ(navigationKeyBytes(row.vk), std::string(row.bytes));
  for (unsigned other : {0x2Eu /*Delete*/, 0x2Du /*Insert*/, 0x70u /*F1*/, 0x1Bu, 0x41u})
    EXPECT_FALSE(navigationKeyBytes(other)) << other;
}

TEST(KeyTranslation, CharacterTable) {
  CharTranslator t;
  EXPECT_EQ(t.translate(0x0D), "\r");
  EXPECT_EQ(t.translate(0x08), "\b");
  EXPECT_EQ(t.translate(0x09), "\t");
  EXPECT_EQ(t.translate('a'), "a");
  EXPECT_EQ(t.translate(0x7F), "\x7f");
  EXPECT_EQ(t.translate(0xE9), "\u00e9");
  for (std::uint32_t none : {0x16u, 0x03u, 0x00u, 0x1Bu, 0x0Au, 0x01u, 0x1Fu})
    EXPECT_EQ(t.translate(none), "") << none;
}

TEST(KeyTranslation, SurrogatePairsBecomeOneCharacter) {
  CharTranslator t;
  EXPECT_EQ(t.translate(0xD83D), "");
  EXPECT_EQ(t.translate(0xDE00), "\U0001F600");
  EXPECT_EQ(t.translate(0xDE00), "\uFFFD");       // a low half alone
  EXPECT_EQ(t.translate(0xD83D), "");
  EXPECT_EQ(t.translate('x'), "\uFFFDx");          // a high half whose partner never came
}

TEST(Paste, LineEndsBecomeCarriageReturns) {
  EXPECT_EQ(pasteText("a\r\nb\nc"), "a\rb\rc");
  EXPECT_EQ(pasteText("\r\r\n\n"), "\r\r\r");
  EXPECT_EQ(pasteText(""), "");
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

struct LineRig {
  std::string line;
  std::string echoed;
  std::vector<std::string> submitted;
  void type(std::string_view text) {
    editFtpLine(line, text,
                {[&](std::string_view e) { echoed += e; },
                 [&](std::string l) { submitted.push_back(std::move(l)); }});
  }
};

TEST(FtpLineEditor, EchoesAndSubmitsLines) {
  LineRig r;
  r.type("p");
  r.type("w");
  r.type("d");
  r.type("\r");
  EXPECT_EQ(r.echoed, "pwd\r\n");
  EXPECT_EQ(r.submitted, std::vector<std::string>{"pwd"});
  EXPECT_EQ(r.line, "");
}

TEST(FtpLineEditor, EnterAloneAndBackspace) {
  LineRig r;
  r.type("\r");
  r.type("ab\b\r");
  EXPECT_EQ(r.submitted, (std::vector<std::string>{"", "a"}));
  EXPECT_EQ(r.echoed, "\r\nab\r\n");  // the backspace echoes nothing
  r.type("\u00e9\b");
  EXPECT_EQ(r.line, "");
  r.type("\b\x1b\t\x03x\n");  // control codes ignored, LF ends a line too
  EXPECT_EQ(r.submitted.back(), "x");
}

TEST(FtpLineEditor, PasteRunsEveryLineInOrder) {
  LineRig r;
  r.type("  ls pub\rcd x\rpw");
  EXPECT_EQ(r.submitted, (std::vector<std::string>{"  ls pub", "cd x"}));
  EXPECT_EQ(r.line, "pw");
}

}  // namespace
}  // namespace skarvell
