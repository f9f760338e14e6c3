#pragma once
// The Windows lookups over the search path that serial_search_path.hpp splits.
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "connectors/serial_search_path.hpp"

namespace skarvell {

// The full path of the first regular file of the given name in an absolute
// folder of the PATH environment variable.
Result<std::wstring> findOnSearchPath(std::wstring_view fileName);

// A system command: the file in the system folder (systemFolder, UTF-8; empty
// when unknown), and only when it is not there, the first one on the search
// path as above. A PATH folder that users can write to may come before the
// system folder, so PATH alone could pick a planted copy.
Result<std::wstring> findSystemCommand(std::wstring_view fileName, const std::string& systemFolder);

}  // namespace skarvell
