#include "connectors/telnet_filter.hpp"

#include <cstring>

namespace skarvell {
namespace {

bool accepted(unsigned char option) { return option == 1 || option == 3; }

}  // namespace

std::string telnetFilter::parse(std::string_view chunk) {
  std::string out;
  out.reserve(chunk.size());
  const char* p = chunk.data();
  const char* const end = p + chunk.size();
  while (p < end) {
    if (state == 0) {
      // Plain data up to the next IAC is copied in one piece.
      const void* hit = std::memchr(p, IAC, static_cast<std::size_t>(end - p));
      const char* stop = hit ? static_cast<const char*>(hit) : end;
      out.append(p, stop);
      p = stop;
      if (p == end) break;
      state = 1;
      ++p;
      continue;
    }
    const auto b = static_cast<unsigned char>(*p++);
    switch (state) {
      case 1:
        if (b == IAC) {
          out.push_back(static_cast<char>(IAC));
          state = 0;
        } else if (b >= WILL) {
          verb = b;
          state = 2;
        } else if (b == SB) {
          state = 3;
        } else {
          state = 0;
        }
        break;
      case 2: {
        unsigned char answer = 0;
        if (verb == DO) answer = accepted(b) ? WILL : WONT;
        else if (verb == WILL) answer = accepted(b) ? DO : DONT;
        if (answer && reply) {
          const char msg[3] = {static_cast<char>(IAC), static_cast<char>(answer),
                               static_cast<char>(b)};
          reply(std::string_view(msg, 3));
        }
        state = 0;
        break;
      }
      case 3:
        if (b == IAC) state = 4;
        break;
      case 4:
        state = b == SE ? 0 : 3;
        break;
      default:
        state = 0;
        break;
    }
  }
  return out;
}

}  // namespace skarvell
