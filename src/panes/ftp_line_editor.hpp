#pragma once
// The line editor of an FTP pane: collects typed characters into a command
// line, echoing them, and hands over each line when Enter ends it.
#include <functional>
#include <string>
#include <string_view>

namespace skarvell {

struct FtpLineSink {
  std::function<void(std::string_view)> echo;       // text for the pane
  std::function<void(std::string line)> submit;     // a finished line
};

// Runs over `text` one code point at a time, updating `line` (the pane's ftpInput).
void editFtpLine(std::string& line, std::string_view text, const FtpLineSink& sink);

}  // namespace skarvell
