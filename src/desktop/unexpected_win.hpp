#pragma once
// The window side of unexpected failures: exceptions are kept from leaving
// window procedures, and whatever is reported (here or by a task) reaches the
// user as the program's message box.
#include <windows.h>

#include "common/unexpected.hpp"

namespace skarvell {

// Sends every later report to `window` as unexpectedFailureMessage (posted,
// so a task never waits for the box); without a window a report opens the
// box at once.
void installUnexpectedReports(HWND window);

// Handles unexpectedFailureMessage: shows the reported text in a box owned
// by `owner`, then frees it.
void showUnexpected(HWND owner, LPARAM posted);

// Runs one window message's handler; an exception that would leave the
// window procedure (a failed thread start, an allocation) is reported and
// `failed` returned instead.
template <class Handler>
LRESULT guardMessage(Handler&& handler, LRESULT failed = 0) noexcept {
  try {
    return handler();
  } catch (...) {
    reportCurrentException("The action could not be completed");
    return failed;
  }
}

}  // namespace skarvell
