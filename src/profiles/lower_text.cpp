/*
 * Lower-cases UTF-8 text by decoding it to code points, mapping each through range rules and
 * encoding the result. One code point gives exactly one, whatever its neighbours or the language.
 */
#include "profiles/lower_text.hpp"

#include "common/text.hpp"

namespace skarvell {
namespace {

bool even(char32_t c) { return (c & 1u) == 0; }

char32_t lowerLetter(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A: capital, small pairs
    if (c == 0x130) return U'i';
    if (c == 0x178) return 0xFF;
    // In these ranges the capital has the even code and its small letter follows: 0x100 becomes
    // 0x101, and 0x101 stays.
    if ((c <= 0x12F || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && even(c))
      return c + 1;
    // Here the pairs start at odd codes, so 0x139 becomes 0x13A.
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && !even(c)) return c + 1;
    return c;
  }
  if (c >= 0x370 && c <= 0x3FF) {  // Greek
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    return c;
  }
  if (c >= 0x400 && c <= 0x52F) {  // Cyrillic
    if (c <= 0x40F) return c + 0x50;
    if (c <= 0x42F) return c + 0x20;
    if (c == 0x4C0) return 0x4CF;
    // Odd codes are the capitals here, unlike the ranges below, so this test must come first:
    // 0x4C1 becomes 0x4C2.
    if (c >= 0x4C1 && c <= 0x4CE) return even(c) ? c : c + 1;
    if (((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || c >= 0x4D0) && even(c))
      return c + 1;
    return c;
  }
  if (c >= 0x1E00 && c <= 0x1EFF) {  // Latin Extended Additional
    if (c == 0x1E9E) return 0xDF;
    if ((c <= 0x1E95 || c >= 0x1EA0) && even(c)) return c + 1;
    return c;
  }
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;  // full-width A-Z
  return c;
}

}  // namespace

std::string lowerText(std::string_view s) {
  std::u32string cps = decodeUtf8(s);
  for (char32_t& c : cps) c = lowerLetter(c);
  return encodeUtf8(cps);
}

}  // namespace skarvell
