/*
 * Sorts command-line arguments into panes to open and refusals to report. planLaunch looks for a
 * help request first, then passes the arguments one by one to launchTarget, which hands each to
 * the reader for serial lines, URLs or nicknames. The three readers only split and pre-check the
 * text; they end in throughForm, so checkForm has the last word on the settings. Failures travel
 * back as the err of a Result, and planLaunch puts the masked argument in front of the reason.
 * There is no shared state: the saved hosts are passed in and only read.
 */
#include "desktop/launch_targets.hpp"

#include <cstdio>
#include <optional>

#include "common/text.hpp"
#include "desktop/form_rules.hpp"
#include "profiles/lower_text.hpp"
#include "profiles/profile_fill.hpp"
#include "protocols/protocols.hpp"

namespace skarvell {
namespace {

// The URL schemes, each naming the row whose stored name and default port it takes.
struct Scheme {
  // Lower case and without "://", because it is compared with what schemeOf returns.
  std::string_view text;
  Protocol protocol;
};
// A new scheme needs a row here and a mention in the refusal texts and launchUsage, which spell
// the schemes out. Serial lines are absent because their prefix has no "://".
constexpr Scheme schemes[] = {
    {"ssh", Protocol::ssh}, {"telnet", Protocol::telnet}, {"ftp", Protocol::ftp}};
constexpr std::string_view serialPrefix = "serial:";
constexpr std::int64_t largestNetworkPort = 65535;
// An argument is shown in a message with at most this many code points.
constexpr std::size_t shownLength = 80;

// The C0 range, DEL and the C1 range, as code points.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Works on code points, not bytes: "À" is the bytes C3 80 in UTF-8, and a byte test would take the
// 80 for a C1 control.
bool hasControl(std::string_view text) {
  for (char32_t c : decodeUtf8(text))
    if (isControl(c)) return true;
  return false;
}

// False for an empty text, so the baud rate missing in "serial:COM3:" is refused like a wrong one.
// Signs and blanks fail too.
bool isDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

Error refuse(std::string why) { return Error(std::move(why)); }

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// -1 marks a character that is no hex digit; percentDecoded tests for it before combining the two
// values.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text with each %XX replaced by its byte; nothing for a "%" without two
// hex digits after it, or a result that is not UTF-8.
std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text: "%4" has size 2 and stops here (0 + 2 >= 2), while
    // "%41" has size 3 and goes on.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%40" gives 4 * 16 + 0 = 64, the byte of "@". The bytes are joined first and checked as
    // UTF-8 after the loop, since one character may take several escapes.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  if (encodeUtf8(decodeUtf8(out)) != out) return std::nullopt;
  return out;
}

// One part of a URL (user or host), decoded and checked; `what` names it.
Result<std::string> urlPart(std::string_view raw, std::string_view what) {
  Result<std::string> out;
  const auto decoded = percentDecoded(raw);
  if (!decoded) {
    out.err = refuse("the " + std::string(what) + " holds a \"%\" escape that is not two hex digits, or not UTF-8");
    return out;
  }
  // launchTarget has already refused controls in the argument as typed; this catches those that
  // appear only on decoding, such as %0A.
  if (hasControl(*decoded)) {
    out.err = refuse("the " + std::string(what) + " holds a control character");
    return out;
  }
  // The form trims its fields; what starts the trimmed text is what reaches a
  // client's command line.
  if (const std::string_view trimmed = trimSpace(*decoded); !trimmed.empty() && trimmed[0] == '-') {
    out.err = refuse("the " + std::string(what) + " " + quoted(trimmed) +
                     " starts with \"-\" and would be read as an option");
    return out;
  }
  // The trimmed view served the "-" test only; the decoded text goes on with its blanks.
  out.value = *decoded;
  return out;
}

// The form's checks over the texts, as CONNECT applies them.
Result<LaunchTarget> throughForm(FormTexts texts, std::string alias) {
  Result<LaunchTarget> out;
  Result<ConnConfig> checked = checkForm(texts);
  if (checked.err) {
    out.err = checked.err;
    return out;
  }
  out.value.settings = std::move(checked.value);
  out.value.alias = std::move(alias);
  return out;
}

Result<LaunchTarget> failed(Error err) {
  Result<LaunchTarget> out;
  out.err = std::move(err);
  return out;
}

Result<LaunchTarget> fromUrl(const ProtocolRow& row, std::string_view authority) {
  // Takes off one "/" only; "host//" keeps the other and is refused by the next test. That test
  // covers the user as well, where a "/" has to be written as %2F.
  if (!authority.empty() && authority.back() == '/') authority.remove_suffix(1);
  if (containsAny(authority, "/?#"))
    return failed(refuse("nothing but [user@]host[:port] may follow \"://\""));

  std::string_view userText;
  std::string_view hostPort = authority;
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    userText = authority.substr(0, at);
    hostPort = authority.substr(at + 1);
    if (userText.find(':') != std::string_view::npos)
      return failed(refuse(
          "a password is not taken from the command line, where every program on this computer can "
          "read it; leave out \":password\" and give it when the session asks"));
    if (userText.empty()) return failed(refuse("the user before \"@\" is empty"));
  }

  std::string_view hostText;
  // Keeps "no port given", which takes the row's default, apart from a colon with nothing after
  // it, which is refused.
  std::optional<std::string_view> portText;
  // Brackets keep the colons of an address from being read as the port's. In "[::1]:2323" the "]"
  // is at 4, so the host is the 3 characters from 1, "::1", and the port text is "2323".
  if (!hostPort.empty() && hostPort[0] == '[') {
    const std::size_t close = hostPort.find(']');
    if (close == std::string_view::npos) return failed(refuse("the \"[\" before the address is not closed"));
    hostText = hostPort.substr(1, close - 1);
    const std::string_view after = hostPort.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return failed(refuse("only \":port\" may follow \"]\""));
      portText = after.substr(1);
    }
    if (hostText.empty()) return failed(refuse("the host is missing"));
  } else {
    const std::size_t colon = hostPort.find(':');
    if (colon != std::string_view::npos && hostPort.find(':', colon + 1) != std::string_view::npos)
      return failed(refuse("an IPv6 address goes in brackets, as in telnet://[::1]:23"));
    // Without a colon the position is npos, and substr takes the whole text.
    hostText = hostPort.substr(0, colon);
    if (colon != std::string_view::npos) portText = hostPort.substr(colon + 1);
  }
  if (trimSpace(hostText).empty()) return failed(refuse("the host is missing"));

  std::string port(row.defaultPort);
  if (portText) {
    if (portText->empty()) return failed(refuse("the port after \":\" is missing"));
    // The digits test comes first, so a sign or a blank is refused whatever parseDecimal would
    // make of it. 0 and 65536 both fall outside the range.
    const auto number = isDigits(*portText) ? parseDecimal(*portText) : std::nullopt;
    if (!number || *number < 1 || *number > largestNetworkPort)
      return failed(refuse("the port " + quoted(*portText) + " is not a number from 1 to 65535"));
    // Written afresh from the number, so leading zeros do not reach the form.
    port = std::to_string(*number);
  }

  // An empty user passes urlPart unchanged, which is how a URL without a user gets through.
  Result<std::string> user = urlPart(userText, "user");
  if (user.err) return failed(user.err);
  Result<std::string> host = urlPart(hostText, "host");
  if (host.err) return failed(host.err);
  return throughForm({std::string(row.name), host.value, port, user.value, ""}, "");
}

// Reads what follows "serial:"; "COM3:9600" gives the name "COM3" and the baud rate "9600". The
// length test on the name must stay first in its condition, because substr(3) throws on a text
// shorter than 3.
Result<LaunchTarget> fromSerial(std::string_view rest) {
  const ProtocolRow& row = protocolRow(Protocol::console);
  const std::size_t colon = rest.find(':');
  const std::string_view name = rest.substr(0, colon);
  // Only COM and the digits, as the user types it: no blanks or sign, which the form would forgive.
  if (name.size() < 4 || !isDigits(name.substr(3)) || !isCOMHost(name))
    return failed(refuse(quoted(name) + " is not a serial port from COM1 to COM999"));
  // For a serial line the port field carries the baud rate, and the console row's default port is
  // the default rate.
  std::string baud(row.defaultPort);
  if (colon != std::string_view::npos) {
    // A second colon stays in this text and fails the digits test, so "COM3:9600:8" is refused.
    const std::string_view text = rest.substr(colon + 1);
    if (!isDigits(text)) return failed(refuse("the baud rate " + quoted(text) + " is not a number"));
    baud = std::string(text);
  }
  return throughForm({std::string(row.name), std::string(name), baud, "", ""}, "");
}

// The saved hosts whose nickname is the argument.
std::vector<int> profilesNamed(std::string_view name, const std::vector<savedProfile>& profiles) {
  // Exact matches win over those that differ in case. With "Lab" and "lab" saved, "lab" finds one
  // host, but "LAB" finds both and fromSavedHost refuses it as ambiguous.
  std::vector<int> exact, folded;
  const std::string lowered = lowerText(name);
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    if (profiles[i].Name.empty()) continue;
    if (profiles[i].Name == name) exact.push_back(static_cast<int>(i));
    else if (lowerText(profiles[i].Name) == lowered) folded.push_back(static_cast<int>(i));
  }
  return exact.empty() ? folded : exact;
}

Result<LaunchTarget> fromSavedHost(std::string_view name, const std::vector<savedProfile>& profiles) {
  const std::vector<int> found = profilesNamed(name, profiles);
  if (found.empty())
    return failed(refuse("no saved host has this nickname, and it is not ssh://, telnet://, ftp:// or serial:"));
  if (found.size() > 1)
    return failed(refuse(std::to_string(found.size()) + " saved hosts have this nickname; rename one of them"));
  // The form as a double-click leaves it: the choice the fill selects, or the
  // start-up choice when the stored protocol is none of the list's.
  const std::optional<ProfileFill> fill = fillForProfile(profiles, found.front(), FormMemory{});
  return throughForm({std::string(protocolNameAt(fill->protocolIndex)), fill->host, fill->port, fill->user, ""},
                     fill->alias);
}

// The scheme before "://" when the argument starts with one (letters, then
// letters, digits, "+", "-", "."), lower-cased.
std::optional<std::string> schemeOf(std::string_view argument) {
  const std::size_t end = argument.find("://");
  if (end == std::string_view::npos || end == 0) return std::nullopt;
  for (std::size_t i = 0; i < end; ++i) {
    const char c = argument[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
      return std::nullopt;
  }
  return toLowerAscii(argument.substr(0, end));
}

// The argument as a message shows it: controls as \xNN, a password as ***,
// cut to a readable length.
std::string shownArgument(std::string_view argument) {
  std::string masked(argument);
  if (schemeOf(argument)) {
    const std::size_t start = argument.find("://") + 3;
    const std::size_t at = argument.rfind('@');
    const std::size_t colon = argument.find(':', start);
    if (at != std::string_view::npos && at > start && colon < at)
      masked = std::string(argument.substr(0, colon + 1)) + "***" + std::string(argument.substr(at));
  }
  std::string out;
  std::size_t count = 0;
  for (char32_t c : decodeUtf8(masked)) {
    // Counts code points of the masked text, before escaping: a control counts as one though it is
    // shown as four characters.
    if (++count > shownLength) {
      out += "\u2026";
      break;
    }
    if (isControl(c)) {
      char escape[8];
      // isControl ends at 0x9F, so two hex digits are enough, and the four characters with their
      // terminator fit the buffer.
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
      out += escape;
    } else {
      appendUtf8(out, c);
    }
  }
  return quoted(out);
}

}  // namespace

// The order of the tests decides what an argument means: the serial prefix, then a scheme, then a
// nickname. A saved host whose nickname starts with "serial:" or with a scheme and "://" is
// therefore not found by it.
Result<LaunchTarget> launchTarget(std::string_view argument, const std::vector<savedProfile>& profiles) {
  if (argument.empty()) return failed(refuse("the argument is empty"));
  if (hasControl(argument)) return failed(refuse("it holds a control character"));
  if (toLowerAscii(argument.substr(0, serialPrefix.size())) == serialPrefix)
    return fromSerial(argument.substr(serialPrefix.size()));
  // Lower-casing ASCII keeps the length, so the size of the scheme plus 3 for "://" is where the
  // rest starts in the argument as typed.
  if (const auto scheme = schemeOf(argument)) {
    for (const Scheme& s : schemes)
      if (s.text == *scheme) return fromUrl(protocolRow(s.protocol), argument.substr(scheme->size() + 3));
    return failed(refuse("the scheme " + quoted(*scheme) + " is none of ssh://, telnet://, ftp:// and serial:"));
  }
  return fromSavedHost(argument, profiles);
}

bool isHelpArgument(std::string_view argument) {
  const std::string lower = toLowerAscii(argument);
  return lower == "--help" || lower == "-h" || lower == "/?";
}

LaunchPlan planLaunch(const std::vector<std::string>& arguments, const std::vector<savedProfile>& profiles) {
  LaunchPlan plan;
  // A pass of its own, before any argument is resolved, so that a help request returns with no
  // targets and no refusals even when it comes last.
  for (const std::string& argument : arguments)
    if (isHelpArgument(argument)) {
      plan.help = true;
      return plan;
    }
  // A refusal does not stop the loop, and repeated arguments are kept, each giving its own target.
  for (const std::string& argument : arguments) {
    Result<LaunchTarget> target = launchTarget(argument, profiles);
    if (target.err) plan.refusals.push_back(shownArgument(argument) + ": " + target.err.text());
    else plan.targets.push_back(std::move(target.value));
  }
  return plan;
}

// The heading ends in a line feed and each refusal starts with one, which leaves a blank line
// between them and none at the end.
std::string refusalMessage(const std::vector<std::string>& refusals) {
  if (refusals.empty()) return {};
  std::string text = refusals.size() == 1 ? "This command-line argument was not opened:\n"
                                          : "These command-line arguments were not opened:\n";
  for (const std::string& line : refusals) text += "\n" + line;
  return text;
}

// The default ports and baud rate come from the rows that fromUrl and fromSerial read, so the help
// follows a change there. The other figures, such as the 10 panes and COM999, are plain text and
// must be kept in step by hand.
std::string launchUsage() {
  const auto port = [](Protocol id) { return std::string(protocolRow(id).defaultPort); };
  return "Usage: skarvell.exe [target ...]\n"
         "\n"
         "Opens the window, then one pane for each target, in order (at most 10 panes).\n"
         "A target is one of:\n"
         "  ssh://[user@]host[:port]      SSH (port " + port(Protocol::ssh) + " unless given)\n"
         "  telnet://[user@]host[:port]   Telnet (port " + port(Protocol::telnet) + " unless given)\n"
         "  ftp://[user@]host[:port]      FTP (port " + port(Protocol::ftp) + " unless given)\n"
         "  serial:COMn[:baud]            serial line COM1 to COM999 (" + port(Protocol::console) +
         " baud unless given)\n"
         "  nickname                      a saved host, opened as a double-click in the list opens it\n"
         "\n"
         "An IPv6 address goes in brackets: telnet://[::1]:2323. The user ends at the last \"@\";\n"
         "%XX escapes in the user and host are decoded. Schemes are read in any case.\n"
         "A password is never taken from the command line: SSH asks for it in the pane; FTP logs\n"
         "in without one (anonymously when no user is given), so use the form for FTP accounts.\n"
         "Arguments that cannot be opened are named in one message; the window opens anyway.\n"
         "\n"
         "  --help, -h, /?                show this text and open nothing\n";
}

}  // namespace skarvell
