#pragma once
// The windowless password-helper mode: with DRAVENLO_ASKPASS set to exactly
// "1" the program writes DRAVENLO_PASSWORD to standard output and ends.
namespace skarvell {

// True when the mode applies; the password has then been written.
// Makes no window-system call.
bool runPasswordHelper();

}  // namespace skarvell
