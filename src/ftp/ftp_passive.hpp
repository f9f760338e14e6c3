#pragma once
// The port numbers in passive-mode replies. The address a server announces is
// never used: data connections always go to the control connection's peer.
#include <string_view>

#include "common/error.hpp"

namespace skarvell {

// The port of an extended passive reply ("229 ... (|||6446|)"), or 0 when the
// reply names no port from 1 to 65535.
int parseEpsvPort(std::string_view reply);

// The port of a classic passive reply ("227 ... (h1,h2,h3,h4,p1,p2)"): p1 * 256 + p2.
// Fails with "invalid passive address", "invalid passive response" or
// "invalid passive IP".
Result<int> parsePasvPort(std::string_view reply);

}  // namespace skarvell
