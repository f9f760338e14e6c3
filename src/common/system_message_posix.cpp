#include "common/system_message.hpp"

#include <cstring>
#include <type_traits>

namespace skarvell {

std::string systemMessage(int code) {
  char buffer[256] = {};
  // GNU strerror_r may return a static string instead of filling the buffer.
  auto pick = [&](auto r) -> const char* {
    if constexpr (std::is_same_v<decltype(r), char*>) return r;
    else return r == 0 ? buffer : nullptr;
  };
  const char* s = pick(strerror_r(code, buffer, sizeof buffer));
  return s ? std::string(s) : std::string();
}

}  // namespace skarvell
