#include "terminal/vt_parser.hpp"

#include <algorithm>
#include <cstring>

namespace skarvell::term {

VtParser::Action VtParser::consume(std::uint8_t b) {
  // From anywhere: CAN and SUB abandon a sequence, ESC starts a new one.
  if (b == 0x18 || b == 0x1A) {
    state_ = State::ground;
    oscEnding_ = false;
    return Action::none;
  }
  if (b == 0x1B) {
    oscEnding_ = state_ == State::oscString;
    state_ = State::escape;
    clear();
    return Action::none;
  }
  if (state_ == State::oscString) {
    // BEL ends an OSC as xterm allows; the rest (UTF-8 too) is its text.
    if (b == 0x07) return dispatch(Action::osc, b);
    oscByte(b);
    return Action::none;
  }
  if (oscEnding_) {
    // The byte after an ESC that cut an OSC short.
    oscEnding_ = false;
    if (b == '\\') return dispatch(Action::osc, b);
  }
  // Bytes of 0x80 and above are text in ground and mean nothing inside a
  // sequence (they are UTF-8 there too, not C1 controls).
  if (b >= 0x7F && state_ != State::ground) return Action::none;

  switch (state_) {
    case State::ground:
      return b < 0x20 ? Action::execute : (b == 0x7F ? Action::none : Action::print);

    case State::escape:
      if (b < 0x20) return Action::execute;
      if (b < 0x30) {
        collect(b);
        state_ = State::escapeIntermediate;
        return Action::none;
      }
      switch (b) {
        case '[': state_ = State::csiEntry; return Action::none;
        case ']':
          state_ = State::oscString;
          oscSize_ = 0;
          return Action::none;
        case 'P': state_ = State::dcsEntry; return Action::none;
        case 'X': case '^': case '_': state_ = State::sosPmApcString; return Action::none;
        default: return dispatch(Action::escape, b);
      }

    case State::escapeIntermediate:
      if (b < 0x20) return Action::execute;
      if (b < 0x30) {
        collect(b);
        return Action::none;
      }
      return dispatch(Action::escape, b);

    case State::csiEntry:
    case State::csiParam:
      if (b < 0x20) return Action::execute;
      if (b < 0x30) {
        collect(b);
        state_ = State::csiIntermediate;
        return Action::none;
      }
      if (b <= ';') {
        paramByte(b);
        state_ = State::csiParam;
        return Action::none;
      }
      if (b < 0x40) {
        // A private marker is only one at the very start; a misplaced one
        // makes the sequence one we do not honour.
        if (state_ == State::csiEntry) {
          private_ = b;
          state_ = State::csiParam;
        } else {
          state_ = State::csiIgnore;
        }
        return Action::none;
      }
      return dispatch(Action::control, b);

    case State::csiIntermediate:
      if (b < 0x20) return Action::execute;
      if (b < 0x30) {
        collect(b);
        return Action::none;
      }
      if (b < 0x40) {
        state_ = State::csiIgnore;
        return Action::none;
      }
      return dispatch(Action::control, b);

    case State::csiIgnore:
      if (b < 0x20) return Action::execute;
      if (b >= 0x40) state_ = State::ground;
      return Action::none;

    // Device control strings: C0 bytes are ignored inside, the header is
    // parsed only to find where the body starts.
    case State::dcsEntry:
    case State::dcsParam:
      if (b < 0x20) return Action::none;
      if (b < 0x30) {
        state_ = State::dcsIntermediate;
      } else if (b <= '9' || b == ';') {
        state_ = State::dcsParam;
      } else if (b < 0x40) {
        state_ = (state_ == State::dcsEntry && b != ':') ? State::dcsParam : State::dcsIgnore;
      } else {
        state_ = State::dcsPassthrough;
      }
      return Action::none;

    case State::dcsIntermediate:
      if (b >= 0x40) {
        state_ = State::dcsPassthrough;
      } else if (b >= 0x30) {
        state_ = State::dcsIgnore;
      }
      return Action::none;

    case State::dcsPassthrough:
    case State::dcsIgnore:
    case State::oscString:
    case State::sosPmApcString:
      return Action::none;
  }
  return Action::none;
}

const std::uint8_t* VtParser::skipString(const std::uint8_t* p, const std::uint8_t* end) {
  const bool osc = state_ == State::oscString;
  const std::uint8_t* const from = p;
  while (p < end) {
    const std::uint8_t b = *p;
    if (b == 0x1B || b == 0x18 || b == 0x1A || (b == 0x07 && osc)) break;
    ++p;
  }
  if (osc) {
    const std::size_t take = std::min(static_cast<std::size_t>(p - from), kOscKept - oscSize_);
    std::memcpy(osc_ + oscSize_, from, take);
    oscSize_ += take;
  }
  return p;
}

}  // namespace skarvell::term
