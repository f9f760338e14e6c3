#pragma once
// Exceptions that would otherwise end the program: one thrown out of a
// task's work or out of a window message handler (a failed thread start, an
// allocation that failed). They are caught where they would leave, turned
// into a text and handed to one reporter, which the window layer points at a
// message box.
#include <string>

namespace skarvell {

// Receives "<what>: <the exception's text>". Called on any thread; must not throw.
using UnexpectedReporter = void (*)(const std::string& text) noexcept;

// Sets the reporter; null restores the default (a line on standard error).
void setUnexpectedReporter(UnexpectedReporter reporter) noexcept;

// Reports the exception being handled; call only inside a catch block.
// `what` says what failed ("A background task failed").
void reportCurrentException(const char* what) noexcept;

}  // namespace skarvell
