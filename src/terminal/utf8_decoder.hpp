#pragma once
// Incremental UTF-8 decoding for the terminal's byte stream. A character cut
// at the end of one feed waits inside the decoder for the next; each broken
// sequence becomes one U+FFFD per maximal subpart (the longest prefix that
// could still have become a valid character), as Unicode recommends, so a
// bad byte never swallows the good one after it.
#include <cstdint>

namespace skarvell::term {

inline constexpr char32_t kReplacementChar = 0xFFFD;

class Utf8Decoder {
public:
  // Takes one byte of 0x80 or above. Writes the characters it completes to
  // out (a U+FFFD for a sequence the byte broke, then the byte's own result)
  // and returns how many: 0, 1 or 2.
  int push(std::uint8_t b, char32_t out[2]) {
    int n = 0;
    if (need_ != 0) {
      if (b >= lo_ && b <= hi_) {
        cp_ = (cp_ << 6) | (b & 0x3Fu);
        lo_ = 0x80;
        hi_ = 0xBF;
        if (--need_ == 0) {
          out[0] = cp_;
          return 1;
        }
        return 0;
      }
      need_ = 0;
      out[n++] = kReplacementChar;
    }
    return n + start(b, out + n);
  }

  // Whether a character has begun and not yet ended.
  bool pending() const { return need_ != 0; }

  // Ends a character that an ASCII byte cut short; the caller shows
  // U+FFFD for it.
  void abandon() { need_ = 0; }

private:
  int start(std::uint8_t b, char32_t* out) {
    // The second byte's range excludes overlong forms, surrogates and code
    // points past U+10FFFF, so those break at the earliest byte.
    if (b >= 0xC2 && b <= 0xDF) {
      begin(1, b & 0x1Fu, 0x80, 0xBF);
    } else if (b >= 0xE0 && b <= 0xEF) {
      begin(2, b & 0x0Fu, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF);
    } else if (b >= 0xF0 && b <= 0xF4) {
      begin(3, b & 0x07u, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF);
    } else {
      out[0] = kReplacementChar;  // a lone continuation byte or a lead that never starts a character
      return 1;
    }
    return 0;
  }
  void begin(int need, char32_t bits, std::uint8_t lo, std::uint8_t hi) {
    need_ = static_cast<std::uint8_t>(need);
    cp_ = bits;
    lo_ = lo;
    hi_ = hi;
  }

  char32_t cp_ = 0;
  std::uint8_t need_ = 0;   // continuation bytes still to come
  std::uint8_t lo_ = 0x80;  // the range the next continuation byte must be in
  std::uint8_t hi_ = 0xBF;
};

}  // namespace skarvell::term
