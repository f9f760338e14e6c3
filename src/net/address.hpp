#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace skarvell {

// "host:port", or "[host]:port" when the host contains a colon anywhere (an IPv6
// literal). A host already in brackets is not recognised and gets a second pair.
std::string joinHostPort(std::string_view host, std::int64_t port);

struct HostPort {
  std::string host;
  std::string port;
};

// Splits an address formed by joinHostPort back into host and port.
// "[[::1]]:23" and "[10.0.0.5:2323]:23" do not split into a usable host.
Result<HostPort> splitHostPort(std::string_view address);

}  // namespace skarvell
