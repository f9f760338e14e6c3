#pragma once
// Removes Telnet command sequences from received bytes and answers the
// server's option requests: ECHO (1) and SUPPRESS-GO-AHEAD (3) are accepted in
// both directions, every other option is refused. Never starts a negotiation.
#include <functional>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace skarvell {

struct telnetFilter {
  enum : unsigned char { SE = 240, SB = 250, WILL = 251, WONT = 252, DO = 253, DONT = 254, IAC = 255 };

  int state = 0;           // 0 data, 1 after IAC, 2 option byte due, 3 in SB, 4 IAC in SB
  unsigned char verb = 0;  // WILL, WONT, DO or DONT awaiting its option byte
  std::function<IoResult(std::string_view)> reply;  // writes one answer; results ignored

  // The chunk's data bytes in order, every command sequence removed. Answers
  // are written through reply as they are met, each as one 3-byte write.
  std::string parse(std::string_view chunk);
};

}  // namespace skarvell
