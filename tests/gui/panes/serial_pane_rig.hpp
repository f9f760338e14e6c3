#pragma once
// What a serial pane's GUI test runs against: a real serial line (socat
// pseudo terminals mapped to a COM port of the Wine prefix) and a program of
// its own that finds the stand-in for mode.com first on its search path.
#include <gtest/gtest.h>

#include <string>

#include "connectors/serial/serial_line.hpp"
#include "pane_gui_rig.hpp"

namespace skarvell::gui {

inline LaunchOptions withModeStandIn(const test::ModeStandIn& mode) {
  LaunchOptions options = isolatedProgram();
  options.set.push_back({L"PATH", widenText(mode.folder())});
  options.set.push_back({L"MODE_STANDIN_LOG", widenText(mode.logPath())});
  return options;
}

struct SerialPaneRig {
  // `farDevice`: the Perl program that plays the device (see SerialLine).
  explicit SerialPaneRig(const std::string& farDevice = {}) : line(farDevice), rig(withModeStandIn(mode)) {}

  ::testing::AssertionResult ready() const {
    if (!line.ok()) return ::testing::AssertionFailure() << "serial line: " << line.why();
    if (!mode.ok()) return ::testing::AssertionFailure() << "the stand-in for mode.com was not made";
    if (!rig.ready()) return ::testing::AssertionFailure() << "the program did not start";
    return ::testing::AssertionSuccess();
  }

  test::SerialLine line;
  test::ModeStandIn mode;
  PaneRig rig;
};

}  // namespace skarvell::gui
