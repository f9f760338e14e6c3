#pragma once
// How every GUI benchmark starts: the real program, its window at 1280 x 800
// (the views' sizes decide how many rows a line wraps into, which weighs on
// what a view costs: the same every run), and Telnet panes opened one by
// one.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "gui_driver.hpp"
#include "pane_gui_rig.hpp"

namespace skarvell::bench {

// Opens `count` Telnet panes, pane i to 127.0.0.1:portOf(i), each once its
// "Connected" line shows and, when given, peerReady(i) holds. Says why,
// under the benchmark's name, and returns false when the program did not
// start or a pane did not open.
inline bool openTelnetPanes(gui::PaneRig& rig, const char* bench, std::size_t count,
                            const std::function<int(std::size_t)>& portOf,
                            const std::function<bool(std::size_t)>& peerReady = {}) {
  if (!rig.ready()) {
    std::printf("%s: the program did not start (error %lu)\n", bench, rig.program().startError());
    return false;
  }
  if (!rig.program().resizeClient(1280, 800) && !rig.program().resizeClient(1280, 800))
    std::printf("%s: the window could not be sized to 1280 x 800\n", bench);
  for (std::size_t i = 0; i < count; ++i) {
    if (!rig.connect(gui::protocolIndexTelnet, "127.0.0.1", std::to_string(portOf(i)))) {
      std::printf("%s: no Telnet pane %zu: %s\n", bench, i, rig.lastMessage().c_str());
      return false;
    }
    if (!rig.waitForText(i, "[Telnet] Connected (unencrypted).") ||
        (peerReady && !gui::waitUntil([&] { return peerReady(i); }, std::chrono::seconds(10)))) {
      std::printf("%s: pane %zu did not connect: %s\n", bench, i, rig.paneText(i).c_str());
      return false;
    }
  }
  return true;
}

}  // namespace skarvell::bench
