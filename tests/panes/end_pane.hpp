#pragma once
// The end of a test's pane, as the window ends one: marked closed, its
// session ended, every task it started finished, and the output it left for
// the window dropped, so that the next test starts with none.
#include <gtest/gtest.h>

#include <chrono>

#include "common/task.hpp"
#include "engine/engine.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell::test {

inline void endPane(Engine& engine, terminalTab& tab) {
  markClosed(tab);
  engine.disconnect();
  EXPECT_TRUE(waitForTasks(std::chrono::seconds(10)));
  processOutput().take();
}

}  // namespace skarvell::test
