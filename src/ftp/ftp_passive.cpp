/*
 * Extracts the data port from the two forms of passive-mode reply. Both parsers look for their
 * delimiters from the right, so the server's free text in front is skipped, and both convert
 * digits through decimal, whose -1 fails their range checks. One reports failure as port 0, the
 * other as an error.
 */
#include "ftp/ftp_passive.hpp"

#include <array>

#include "common/text.hpp"

namespace skarvell {
namespace {

// A decimal integer of digits only, or -1. Long digit runs are refused
// before they could overflow.
long decimal(std::string_view s) {
  // Nine digits stay below 2^31, so value fits even where long has 32 bits.
  if (s.empty() || s.size() > 9) return -1;
  long value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

int parseEpsvPort(std::string_view reply) {
  const std::size_t last = reply.rfind('|');
  // A bar at index 0 has none before it, and last - 1 would wrap round.
  if (last == std::string_view::npos || last == 0) return 0;
  const std::size_t before = reply.rfind('|', last - 1);
  if (before == std::string_view::npos) return 0;
  const long port = decimal(reply.substr(before + 1, last - before - 1));
  return port >= 1 && port <= 65535 ? static_cast<int>(port) : 0;
}

Result<int> parsePasvPort(std::string_view reply) {
  const std::size_t open = reply.rfind('(');
  const std::size_t close = reply.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return {0, Error("invalid passive address")};
  std::string_view inner = reply.substr(open + 1, close - open - 1);

  std::array<std::string_view, 6> parts;
  std::size_t count = 0;
  for (;;) {
    const std::size_t comma = inner.find(',');
    // Fields past the sixth are counted but not stored, so a longer list is refused without
    // writing beyond the array.
    if (count < parts.size()) parts[count] = inner.substr(0, comma);
    ++count;
    if (comma == std::string_view::npos) break;
    inner.remove_prefix(comma + 1);
  }
  if (count != parts.size()) return {0, Error("invalid passive response")};

  std::array<long, 6> numbers{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    numbers[i] = decimal(trimSpace(parts[i]));
    if (numbers[i] < 0 || numbers[i] > 255) return {0, Error("invalid passive IP")};
  }
  // 19 and 137 give 19 * 256 + 137 = 5001; two numbers of at most 255 cannot exceed 65535.
  return {static_cast<int>(numbers[4] * 256 + numbers[5]), {}};
}

}  // namespace skarvell
