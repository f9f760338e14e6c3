#pragma once
#include <optional>
#include <string>

// One reader for the whole program; environment_win.cpp and
// environment_posix.cpp hold the platforms' halves.
namespace skarvell {

// The value of an environment variable as UTF-8, or nothing when it is unset.
std::optional<std::string> environmentVariable(const char* name);

// The value, or empty text when unset.
inline std::string environmentText(const char* name) {
  return environmentVariable(name).value_or(std::string());
}

}  // namespace skarvell
