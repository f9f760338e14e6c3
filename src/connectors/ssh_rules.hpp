#pragma once
// The rules an SSH pane applies before it starts the OpenSSH client: which
// user names it accepts and the size the client's console starts with and is
// resized to.
#include <string_view>

#include "common/cell_size.hpp"

namespace skarvell {

// One or more ASCII letters, digits, '_', '.', '@' and '-' (the pattern
// ^[a-zA-Z0-9_.@-]+$), not beginning with '-': the name is the first part of
// the client's destination argument, and a leading '-' would make the client
// read it as an option.
bool validSSHUser(std::string_view user);

// The size a session starts with: the pane's size, with 100 columns for a
// pane narrower than 20 and 28 rows for one lower than 5. No upper bound.
CellSize sshInitialSize(int cols, int rows);

// The size a running session is resized to: columns within 20..300, rows
// within 5..100.
CellSize clampConsoleSize(int cols, int rows);

}  // namespace skarvell
