/*
 * Makes the slash the only separator, so a backslash stays part of a name.
 */
#include "common/paths.hpp"

namespace skarvell {

const char pathSeparator = '/';

bool isPathSeparator(char c) { return c == '/'; }

}  // namespace skarvell
