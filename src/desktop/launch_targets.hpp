#pragma once
// What the program's command-line arguments ask it to open: each argument is
// a URL (ssh://, telnet://, ftp://), a serial line (serial:COM3[:9600]) or the
// nickname of a saved host, and becomes the settings of one pane - or a
// refusal that names it. Portable: the window layer only reads the arguments
// and opens the panes.
//
// Rules the forms follow, chosen once here so the help text can state them:
// - The scheme and the "serial:" prefix are compared without regard to ASCII
//   case (ssh://, SSH:// and Ssh:// are one), as URL schemes are.
// - The user and the host are percent-decoded (%40 is "@", %25 is "%"), so a
//   URL copied from elsewhere means what it meant there; every check below
//   applies to the decoded text, so no escape smuggles in what the plain
//   text may not hold.
// - The user ends at the last "@", so a user may hold "@" as typed.
// - A password ("user:password@") is refused, never used: a command line is
//   readable by every process of the machine.
// - Nothing follows the port but an optional single "/".
// - The settings then pass the connection form's own checks (form_rules), so
//   the command line never opens what the form would refuse.
#include <string>
#include <string_view>
#include <vector>

#include "common/conn_config.hpp"
#include "common/error.hpp"
#include "profiles/saved_profile.hpp"

namespace skarvell {

struct LaunchTarget {
  ConnConfig settings;  // Cols and Rows stay 0, Password empty
  std::string alias;    // the nickname field's text: a saved host's name, else empty
};

// One argument. On refusal the error's text says why (without the argument).
// A saved host is chosen by its nickname, exactly or else without regard to
// case, and must be the only one so named; its settings are those a
// double-click on it in the saved-host list puts into the form.
Result<LaunchTarget> launchTarget(std::string_view argument, const std::vector<savedProfile>& profiles);

// True for "--help", "-h" and "/?" (any ASCII case).
bool isHelpArgument(std::string_view argument);

struct LaunchPlan {
  bool help = false;                  // print launchUsage() and open nothing
  std::vector<LaunchTarget> targets;  // the good arguments, in order
  std::vector<std::string> refusals;  // per bad argument: the argument as shown, then why
};

// Every argument (without the program's own name). Any help argument makes
// it a help request, whatever else is there.
LaunchPlan planLaunch(const std::vector<std::string>& arguments, const std::vector<savedProfile>& profiles);

// The one message for every refused argument; empty when there is none.
std::string refusalMessage(const std::vector<std::string>& refusals);

// The text --help prints (lines end in LF).
std::string launchUsage();

}  // namespace skarvell
