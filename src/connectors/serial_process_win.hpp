#pragma once
// Runs a console program without a window and collects what it writes to its
// standard output and standard error, together and in order, until it ends.
#include <windows.h>

#include <string>

#include "common/error.hpp"

namespace skarvell {

struct ProcessResult {
  std::string output;  // as UTF-8
  DWORD exitCode = 0;
};

// application: the program's full path (nothing is searched); commandLine:
// the whole command line, its first argument included. The program inherits
// only its three standard handles.
Result<ProcessResult> runHiddenProcess(const std::wstring& application,
                                       const std::wstring& commandLine);

}  // namespace skarvell
