#pragma once
// The system's own folders as the system reports them, never from the
// environment: an empty or unset WINDIR must not turn a system program's path
// into one relative to the current folder.
#include <string>

namespace skarvell {

// The shared Windows folder (C:\Windows), UTF-8; empty if it cannot be had.
std::string windowsFolder();

// The system folder (C:\Windows\System32), UTF-8; empty if it cannot be had.
std::string systemFolder();

}  // namespace skarvell
