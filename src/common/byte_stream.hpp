#pragma once
#include <span>
#include <string_view>

#include "common/error.hpp"

namespace skarvell {

// A stream connection an engine can hold: a TCP connection, a serial port or
// a pseudo-console session.
class ByteStream {
public:
  virtual ~ByteStream() = default;
  // Fills up to buf.size() bytes; a count above zero may come with an error.
  virtual IoResult Read(std::span<char> buf) = 0;
  // Writes all of data, or fails.
  virtual IoResult Write(std::string_view data) = 0;
  // Ends the stream and wakes a blocked Read; closing twice is harmless.
  virtual Error Close() = 0;
  // Gives the far side a new size in character cells; only a stream that
  // has a screen (a pseudo console) does anything with it.
  virtual Error Resize(int /*cols*/, int /*rows*/) { return {}; }
  // Gives the far side a break: a Telnet connection's BRK command, a serial
  // line's break state held for a moment. Only those streams have one.
  virtual Error Break() { return Error("this connection has no break"); }
};

}  // namespace skarvell
