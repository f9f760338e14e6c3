/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions, with characters of one to
 * four bytes, malformed input and an embedded NUL.
 */
#include "desktop/utf16_text.hpp"

#include <gtest/gtest.h>

namespace skarvell {
namespace {

TEST(Utf16Text, RoundTripsAndMarksBadInput) {
  EXPECT_EQ(*toUtf16("a\xc3\xa9\xe2\x80\x93\xf0\x9f\x98\x80"), u"a\u00e9\u2013\U0001F600");
  EXPECT_EQ(*toUtf16("x\xff"), u"x\uFFFD");
  EXPECT_EQ(*toUtf16(""), u"");
  EXPECT_FALSE(toUtf16(std::string("a\0b", 3)));  // NUL: no text at all
  EXPECT_EQ(fromUtf16(u"a\u00e9\u2013\U0001F600"), "a\xc3\xa9\xe2\x80\x93\xf0\x9f\x98\x80");
  const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
  // Each unpaired surrogate becomes its own U+FFFD. The literal is split because a "b" straight
  // after \xbd would be read as part of the hex escape.
  EXPECT_EQ(fromUtf16(lone), "a\xef\xbf\xbd" "b\xef\xbf\xbd");
}

}  // namespace
}  // namespace skarvell
