#include "common/utf16_text.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "common/wide_text_win.hpp"
#endif

namespace skarvell {
namespace {

struct Utf8Case {
  std::string utf8;
  std::u16string utf16;
};

// UTF-8 in, UTF-16 out: every invalid byte is one U+FFFD, the bytes behind it
// decode as they stand.
const Utf8Case utf8Cases[] = {
    {"", u""},
    {"abc", u"abc"},
    {"a\xc3\xa9\xe2\x80\x93\xf0\x9f\x98\x80", u"a\u00e9\u2013\U0001F600"},
    {"x\xff", u"x\uFFFD"},
    {"\xc3", u"\uFFFD"},                              // cut short at the end
    {"\xe2\x80z", u"\uFFFD\uFFFDz"},                  // cut short before a letter
    {"\xc0\xaf", u"\uFFFD\uFFFD"},                    // overlong '/'
    {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},          // an encoded surrogate
    {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
    {"\x80" "a", u"\uFFFD" "a"},                      // a stray continuation byte
    {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
};

TEST(Utf16Text, Utf8ToUtf16Table) {
  for (const Utf8Case& c : utf8Cases) {
    EXPECT_EQ(utf16Of(c.utf8), c.utf16) << "bytes [" << c.utf8 << "]";
#ifdef _WIN32
    EXPECT_EQ(widenText(c.utf8), std::wstring(c.utf16.begin(), c.utf16.end()))
        << "bytes [" << c.utf8 << "]";
#endif
  }
}

TEST(Utf16Text, WindowTextWithANulIsNoText) {
  EXPECT_EQ(*toUtf16("a\xc3\xa9"), u"a\u00e9");
  EXPECT_EQ(*toUtf16(""), u"");
  EXPECT_FALSE(toUtf16(std::string("a\0b", 3)));
}

TEST(Utf16Text, Utf16ToUtf8MarksUnpairedSurrogates) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"a\u00e9\u2013\U0001F600", "a\xc3\xa9\xe2\x80\x93\xf0\x9f\x98\x80"},
      {{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}, "a\xef\xbf\xbd" "b\xef\xbf\xbd"},
      {{char16_t(0xDBFF)}, "\xef\xbf\xbd"},                    // high surrogate at the end
      {{char16_t(0xDC00), char16_t(0xD800)}, "\xef\xbf\xbd\xef\xbf\xbd"},  // pair in wrong order
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [units, utf8] : cases) {
    EXPECT_EQ(fromUtf16(units), utf8);
#ifdef _WIN32
    EXPECT_EQ(narrowText(std::wstring(units.begin(), units.end())), utf8);
#endif
  }
}

}  // namespace
}  // namespace skarvell
