#pragma once
// The texts a new pane starts with: its title and its banner.
#include <cstdint>
#include <string>
#include <string_view>

namespace skarvell {

// "%s  %s" of the protocol and the nickname (trimmed) or, without one, the
// host; more than 23 code points become the first 22 and "…".
std::string paneTitle(std::string_view protocol, std::string_view host, std::string_view nickname);

// The three banner lines, each ended by CR LF; names the host, never the nickname.
std::string paneBanner(std::string_view protocol, std::string_view host, std::int64_t port);

}  // namespace skarvell
