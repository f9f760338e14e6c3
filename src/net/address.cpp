/*
 * Joins a host and a port into one text and splits such a text again, with square brackets keeping
 * the colons of an IPv6 host apart from the port's. Splitting checks only the structure: the port
 * stays text and may be empty.
 */
#include "net/address.hpp"

namespace skarvell {

std::string joinHostPort(std::string_view host, std::int64_t port) {
  std::string out;
  // "::1" with port 21 becomes "[::1]:21".
  if (host.find(':') != std::string_view::npos) {
    out += '[';
    out += host;
    out += "]:";
  } else {
    out += host;
    out += ':';
  }
  out += std::to_string(port);
  return out;
}

Result<HostPort> splitHostPort(std::string_view address) {
  auto fail = [&](const char* why) {
    return Result<HostPort>{{}, Error("address " + std::string(address) + ": " + why)};
  };
  const std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return fail("missing port in address");
  std::string_view host;
  if (!address.empty() && address.front() == '[') {
    const std::size_t end = address.find(']');
    if (end == std::string_view::npos) return fail("missing ']' in address");
    // In "[::1]" the last colon lies inside the brackets, so the port is missing; in "[::1]x:21"
    // text follows the bracket, so the bracket is unexpected.
    if (end + 1 != colon) return fail(end + 1 == address.size() ? "missing port in address"
                                                                : "unexpected ']' in address");
    host = address.substr(1, end - 1);
    if (host.find_first_of("[]") != std::string_view::npos)
      return fail("unexpected '[' or ']' in address");
  } else {
    host = address.substr(0, colon);
    // Without brackets "::1:21" does not show where the host ends.
    if (host.find(':') != std::string_view::npos) return fail("too many colons in address");
    if (host.find_first_of("[]") != std::string_view::npos)
      return fail("unexpected '[' or ']' in address");
  }
  return {{std::string(host), std::string(address.substr(colon + 1))}, {}};
}

}  // namespace skarvell
