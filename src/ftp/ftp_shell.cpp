/*
 * Turns a typed line into FTP commands and writes the outcome to the pane. runFtpLine splits the
 * line and passes both the words and the uncut rest to runCommand, which picks the command by its
 * lower-cased first word. The result comes back as an Outcome for runFtpLine to print, except that
 * a listing is emitted while it arrives. The client's lock is held throughout, so two lines for
 * one client cannot mix their replies or their text.
 */
#include "ftp/ftp_shell.hpp"

#include <string>
#include <vector>

#include "common/text.hpp"
#include "engine/engine.hpp"
#include "ftp/downloads_folder.hpp"
#include "ftp/ftp_client.hpp"
#include "ftp/ftp_paths.hpp"

namespace skarvell {
namespace {

constexpr std::string_view helpText =
    "Commands: pwd, ls [path], cd <path>, mkdir <path>, rmdir <path>, delete <file>, "
    "get <remote> [local], put <local> [remote], rename <old> <new>, quit.\r\n"
    "Files without a specified destination download to Downloads.";

// The views point into line and are valid only as long as its text lives. Quotes have no meaning
// here: a name with a blank in it becomes two words.
std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSpace(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !isSpace(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The line after its first word, trimmed; blanks inside stay.
std::string_view restAfterFirstWord(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && isSpace(line[i])) ++i;
  while (i < line.size() && !isSpace(line[i])) ++i;
  return trimSpace(line.substr(i));
}

// Words are joined with one blank each, so a run of blanks typed inside a local path shrinks to
// one.
std::string joinWords(const std::vector<std::string_view>& words, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < words.size(); ++i) {
    if (i > from) out += ' ';
    out += words[i];
  }
  return out;
}

// What a command leaves for runFtpLine to print: err is shown instead of output when both are set,
// and quit suppresses the prompt.
struct Outcome {
  std::string output;
  Error err;
  bool quit = false;
  bool streamed = false;  // text was shown while the line ran: it ends with CR LF
};

Outcome fromReply(Result<std::string> r) { return {std::move(r.value), r.err}; }

Outcome usage(const char* text) { return {{}, Error(text)}; }

// The caller holds client.mu and passes verb in lower case, with at least one word in words.
// Commands with a single path use rest, so blanks inside it survive; get, put and rename must tell
// two names apart and use words.
Outcome runCommand(Engine& engine, ftpClient& client, const std::string& verb,
                   std::string_view rest, const std::vector<std::string_view>& words) {
  const std::string arg(rest);
  if (verb == "help" || verb == "?") return {std::string(helpText), {}};
  if (verb == "pwd") return fromReply(client.command("PWD", {257}));
  // A bare cd goes to the root folder.
  if (verb == "cd") return fromReply(client.command("CWD " + (arg.empty() ? "/" : arg), {250}));
  if (verb == "ls" || verb == "dir") {
    // Shown piece by piece as it arrives: a long listing is never held whole,
    // and the pane takes it in batches instead of one huge text at the end.
    const Result<std::int64_t> listed = client.transferPieces(
        "LIST " + arg, [&](std::string_view piece) { engine.emit(piece); });
    // The count goes along with an error too, so a message after a partly shown listing can start
    // on its own line.
    return {{}, listed.err, false, listed.value > 0};
  }
  if (verb == "mkdir") {
    if (arg.empty()) return usage("usage: mkdir <path>");
    return fromReply(client.command("MKD " + arg, {257}));
  }
  if (verb == "rmdir") {
    if (arg.empty()) return usage("usage: rmdir <path>");
    return fromReply(client.command("RMD " + arg, {250}));
  }
  if (verb == "delete" || verb == "rm") {
    if (arg.empty()) return usage("usage: delete <file>");
    return fromReply(client.command("DELE " + arg, {250}));
  }
  if (verb == "get") {
    if (words.size() < 2) return usage("usage: get <remote> [local-path]");
    const std::string_view remote = words[1];
    // Only the remote name is limited to one word: "get a.txt my file.txt" saves to "my file.txt".
    const std::string local = words.size() == 2
                                  ? joinPath(downloadsFolder(), lastPathElement(remote))
                                  : joinWords(words, 2);
    const Result<std::int64_t> r = client.download(remote, local);
    if (r.err) return {{}, r.err};
    return {"Saved " + local + " (" + std::to_string(r.value) + " bytes)", {}};
  }
  if (verb == "put") {
    if (words.size() < 2) return usage("usage: put <local-path> [remote-filename]");
    const std::string local(words[1]);
    // Without a remote name the local folders are dropped, so "put C:\tmp\a.txt" stores "a.txt".
    const std::string remote = words.size() >= 3 ? std::string(words[2]) : lastPathElement(local);
    const Result<std::int64_t> r = client.upload(local, remote);
    if (r.err) return {{}, r.err};
    return {"Uploaded " + remote + " (" + std::to_string(r.value) + " bytes)", {}};
  }
  if (verb == "rename") {
    if (words.size() != 3) return usage("usage: rename <old> <new>");
    // A rename takes two steps: 350 means the server accepted the old name and waits for the new
    // one, so RNTO is sent only after it.
    if (Error e = client.command("RNFR " + std::string(words[1]), {350}).err) return {{}, e};
    return fromReply(client.command("RNTO " + std::string(words[2]), {250}));
  }
  if (verb == "quit" || verb == "exit") {
    engine.disconnect();  // closes the control connection; takes no client lock
    return {"FTP disconnected.", {}, true};
  }
  return {{}, Error("unknown command: " + verb + " (type help)")};
}

}  // namespace

void runFtpLine(Engine& engine, ftpClient& client, std::string_view line) {
  std::lock_guard lock(client.mu);
  const std::vector<std::string_view> words = splitWords(line);
  // A blank line sends nothing to the server and just gets a new prompt; words[0] below relies on
  // this return.
  if (words.empty()) {
    engine.emit(ftpPrompt);
    return;
  }
  const std::string verb = toLowerAscii(words[0]);
  const Outcome result = runCommand(engine, client, verb, restAfterFirstWord(line), words);
  // This comes before the error text as well, to separate it from the listing.
  if (result.streamed) engine.emit("\r\n");
  std::string text = result.err ? "Error: " + result.err.text() : result.output;
  // A successful listing has no text left here, so no empty line is added.
  if (!text.empty()) text += "\r\n";
  // A reply may be 100 lines of 64 KiB each: shown in pieces like a listing.
  for (std::size_t at = 0; at < text.size(); at += ftpOutputPiece)
    engine.emit(std::string_view(text).substr(at, ftpOutputPiece));
  if (!result.quit) engine.emit(ftpPrompt);
}

}  // namespace skarvell
