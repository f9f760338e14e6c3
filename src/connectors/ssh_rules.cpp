/*
 * Stateless checks on plain values: a name passes only if every character does, and sizes are
 * replaced or clamped.
 */
#include "connectors/ssh_rules.hpp"

#include <algorithm>

namespace skarvell {
namespace {

bool userChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '.' || c == '@' || c == '-';
}

}  // namespace

bool validSSHUser(std::string_view user) {
  if (user.empty() || user.front() == '-') return false;
  return std::all_of(user.begin(), user.end(), userChar);
}

CellSize sshInitialSize(int cols, int rows) {
  // Each dimension is judged alone: 10 by 40 gives 100 by 40.
  return {cols < 20 ? 100 : cols, rows < 5 ? 28 : rows};
}

CellSize clampConsoleSize(int cols, int rows) {
  return {std::clamp(cols, 20, 300), std::clamp(rows, 5, 100)};
}

}  // namespace skarvell
