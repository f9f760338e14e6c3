#pragma once
// The system's own text for an error code, as it reports it; each platform has
// its source file (system_message_win.cpp, system_message_posix.cpp).
#include <string>

namespace skarvell {

// UTF-8; empty when the system has no text for the code.
std::string systemMessage(int code);

}  // namespace skarvell
