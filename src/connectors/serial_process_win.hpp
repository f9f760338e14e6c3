#pragma once
// Runs a console program without a window and collects what it writes to its
// standard output and standard error, together and in order, until it ends,
// a time limit passes or the caller gives up.
#include <windows.h>

#include <string>

#include "common/error.hpp"
#include "connectors/process_wait.hpp"

namespace skarvell {

struct ProcessResult {
  std::string output;  // as UTF-8
  DWORD exitCode = 0;
};

// application: the program's full path (nothing is searched); commandLine:
// the whole command line, its first argument included. The program inherits
// only its three standard handles. A program that passes the limit or is no
// longer wanted is terminated; the error (a time-out, or "cancelled" of kind
// closed) comes with the output collected so far.
Result<ProcessResult> runHiddenProcess(const std::wstring& application,
                                       const std::wstring& commandLine,
                                       const ProcessWait& wait);

}  // namespace skarvell
