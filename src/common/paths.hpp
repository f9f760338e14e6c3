#pragma once
#include <string>
#include <string_view>

namespace skarvell {

// The platform's folder separator ('\\' on Windows, '/' elsewhere; one
// definition in paths_win.cpp and paths_posix.cpp).
extern const char pathSeparator;

// folder + the platform's separator + name (no second separator when the
// folder already ends with one).
std::string joinPath(std::string_view folder, std::string_view name);

// True for a character that separates folders in a path ('\\' and '/' on
// Windows, '/' elsewhere).
bool isPathSeparator(char c);

// The folder part of a path, without the last separator; empty when none.
std::string parentFolder(const std::string& path);

}  // namespace skarvell
