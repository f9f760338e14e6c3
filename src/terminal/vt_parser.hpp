#pragma once
// The DEC VT500-series parser state machine: splits a byte stream into
// printable bytes, C0 controls, and finished escape and control sequences.
// DCS, SOS, PM and APC strings are consumed and dropped as they come; of an
// OSC only its first kOscKept bytes are kept (all a window title needs), the
// rest dropped as it comes. Control sequence parameters are capped in number
// and value, so any input costs bounded memory and bounded time per byte. Parameters may be split
// into sub-parameters by colons (SGR's 38:2::r:g:b); each parameter knows
// whether a colon follows it and whether it was given at all.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace skarvell::term {

class VtParser {
public:
  enum class Action : std::uint8_t {
    none,      // consumed inside a sequence or string
    print,     // a byte of the text (ASCII or part of a UTF-8 character)
    execute,   // a C0 control to carry out now (also inside a sequence)
    escape,    // an escape sequence ended: see final() and intermediate()
    control,   // a control sequence (CSI) ended: see final(), param(), ...
    osc,       // an OSC ended by BEL or ST: see oscPayload()
  };

  static constexpr int kMaxParams = 16;
  static constexpr int kMaxParamValue = 65535;
  static constexpr std::size_t kOscKept = 1024;

  Action consume(std::uint8_t b);

  // The common case of a control sequence, parsed in one tight loop: p is
  // just past "ESC [" and the whole sequence is in [p, end) with nothing
  // but parameters, a private marker and the final byte. Returns the byte
  // after it, ready to dispatch; or nullptr, and the caller hands the bytes
  // from the ESC on to consume() as usual.
  const std::uint8_t* controlSequence(const std::uint8_t* p, const std::uint8_t* end) {
    clear();
    if (p == end) return nullptr;
    if (*p >= 0x3C && *p <= 0x3F) {
      private_ = *p++;
      if (p == end) return nullptr;
    }
    if (*p < 0x40 || *p > 0x7E) {
      // Parameters: digits, semicolons and colons, each value read in one
      // loop.
      count_ = 1;
      params_[0] = 0;
      for (;;) {
        int v = 0;
        unsigned digit;
        const std::uint8_t* from = p;
        while (p < end && (digit = static_cast<unsigned>(*p) - '0') <= 9) {
          v = v * 10 + static_cast<int>(digit);
          if (v > kMaxParamValue) v = kMaxParamValue;
          ++p;
        }
        if (!overflow_ && p != from) {
          params_[count_ - 1] = v;
          given_ = static_cast<std::uint16_t>(given_ | 1u << (count_ - 1));
        }
        if (p == end) return nullptr;
        if (*p != ';' && *p != ':') break;
        separator(*p == ':');
        ++p;
      }
      if (*p < 0x40 || *p > 0x7E) return nullptr;
    }
    final_ = *p;
    state_ = State::ground;
    return p + 1;
  }

  // Skips the body of a string in one go (keeping what an OSC keeps):
  // returns the first byte that can end it (or end) for consume() to take.
  const std::uint8_t* skipString(const std::uint8_t* p, const std::uint8_t* end);

  bool inGround() const { return state_ == State::ground; }
  bool inString() const { return state_ >= State::dcsPassthrough; }
  void reset() {
    state_ = State::ground;
    oscEnding_ = false;
  }

  // The OSC just ended, up to its first kOscKept bytes ("2;title").
  std::string_view oscPayload() const { return {osc_, oscSize_}; }

  // The sequence just dispatched.
  std::uint8_t final() const { return final_; }
  // The private marker byte ('?', '>', '<', '=') or 0.
  std::uint8_t privateMarker() const { return private_; }
  // The intermediate byte, 0 for none, or 0xFF for more than one (nothing
  // honoured has two).
  std::uint8_t intermediate() const { return intermediate_; }
  int paramCount() const { return count_; }
  // Parameter i, or dflt when it is missing or 0 (a 0 means the default
  // for every sequence honoured).
  int param(int i, int dflt) const { return i < count_ && params_[i] != 0 ? params_[i] : dflt; }
  int rawParam(int i) const { return i < count_ ? params_[i] : 0; }
  // Whether parameter i had digits (an empty one reads as 0).
  bool given(int i) const { return i < count_ && (given_ >> i & 1u) != 0; }
  // Whether a colon follows parameter i: the next is its sub-parameter.
  bool colonAfter(int i) const { return i < count_ && (colons_ >> i & 1u) != 0; }
  bool hasColons() const { return colons_ != 0; }

private:
  // The string states come last so inString() is one comparison.
  enum class State : std::uint8_t {
    ground, escape, escapeIntermediate,
    csiEntry, csiParam, csiIntermediate, csiIgnore,
    dcsEntry, dcsParam, dcsIntermediate,
    dcsPassthrough, dcsIgnore, oscString, sosPmApcString,
  };

  void clear() {
    count_ = 0;
    params_[0] = 0;
    private_ = 0;
    intermediate_ = 0;
    overflow_ = false;
    given_ = 0;
    colons_ = 0;
  }
  // Between two parameters (count_ >= 1): past kMaxParams the rest are
  // dropped.
  void separator(bool colon) {
    if (overflow_) return;
    if (colon) colons_ = static_cast<std::uint16_t>(colons_ | 1u << (count_ - 1));
    if (count_ < kMaxParams) {
      params_[count_++] = 0;
    } else {
      overflow_ = true;
    }
  }
  void collect(std::uint8_t b) { intermediate_ = intermediate_ == 0 ? b : 0xFF; }
  void paramByte(std::uint8_t b) {
    if (count_ == 0) {
      count_ = 1;
      params_[0] = 0;
    }
    if (b == ';' || b == ':') {
      separator(b == ':');
      return;
    }
    if (overflow_) return;
    given_ = static_cast<std::uint16_t>(given_ | 1u << (count_ - 1));
    int& v = params_[count_ - 1];
    v = v * 10 + (b - '0');
    if (v > kMaxParamValue) v = kMaxParamValue;
  }
  void oscByte(std::uint8_t b) {
    if (oscSize_ < kOscKept) osc_[oscSize_++] = static_cast<char>(b);
  }
  Action dispatch(Action a, std::uint8_t b) {
    final_ = b;
    state_ = State::ground;
    return a;
  }

  State state_ = State::ground;
  std::uint8_t final_ = 0;
  std::uint8_t private_ = 0;
  std::uint8_t intermediate_ = 0;
  std::uint8_t count_ = 0;  // parameters begun; stays at kMaxParams once reached
  bool overflow_ = false;   // parameters past kMaxParams, dropped
  std::uint16_t given_ = 0;   // bit i: parameter i had digits
  std::uint16_t colons_ = 0;  // bit i: a colon follows parameter i
  int params_[kMaxParams] = {};
  // An ESC inside an OSC: a backslash next makes it ST, which ends the OSC;
  // anything else drops it.
  bool oscEnding_ = false;
  std::size_t oscSize_ = 0;
  char osc_[kOscKept];
};

}  // namespace skarvell::term
