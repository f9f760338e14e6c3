/*
 * Joins operation, path and system text into one Error of the ordinary kind.
 */
#include "common/file_ops.hpp"

namespace skarvell {

Error fileError(std::string_view op, std::string_view path, int code) {
  std::string text(op);
  text += ' ';
  text += path;
  return Error(text + ": " + platformErrorText(code));
}

}  // namespace skarvell
