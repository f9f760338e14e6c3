/*
 * Trims the system's message for a code and, when nothing is left, gives the number, as in "error
 * 5".
 */
#include "common/error.hpp"

#include "common/system_message.hpp"

namespace skarvell {

std::string platformErrorText(int code) {
  std::string text = systemMessage(code);
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

}  // namespace skarvell
