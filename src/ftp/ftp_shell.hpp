#pragma once
// The command shell of an FTP pane: one typed line becomes FTP commands whose
// results are shown as plain lines, each line followed by the prompt.
#include <string_view>

namespace skarvell {

class Engine;
class ftpClient;

inline constexpr std::string_view ftpPrompt = "ftp> ";

// Runs one command line against client, holding the client's lock from start
// to prompt. All text goes to the engine's callback.
void runFtpLine(Engine& engine, ftpClient& client, std::string_view line);

}  // namespace skarvell
