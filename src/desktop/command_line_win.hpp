#pragma once
// The program's command line in the window layer: reading the arguments,
// printing the help text, and opening the panes the arguments name. The
// rules that turn an argument into a pane's settings are in launch_targets.
#include <string>
#include <string_view>
#include <vector>

#include "desktop/launch_targets.hpp"
#include "desktop/main_window_state.hpp"

namespace skarvell {

// The arguments after the program's own name, split by the system's rules
// (those of CommandLineToArgvW), as UTF-8.
std::vector<std::string> programArguments();

// Writes the text where the user who asked for it will see it: the standard
// output handle the program inherited (a pipe or a file, as in
// "skarvell.exe --help > help.txt"), else the console of the program that
// started it, else a message box, since a program built for the window
// system has no console of its own.
void printUsage(std::string_view text);

// Opens one pane per target, in order, until the 10-pane limit (its usual
// message, once), then names every refused argument in one message. Nothing
// at all for a plan with neither.
void openLaunchPlan(MainWindowState& state, const LaunchPlan& plan);

}  // namespace skarvell
