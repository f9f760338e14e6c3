/*
 * Copies getenv's text into a string, so later environment changes cannot alter it.
 */
#include "common/environment.hpp"

#include <cstdlib>

namespace skarvell {

std::optional<std::string> environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace skarvell
