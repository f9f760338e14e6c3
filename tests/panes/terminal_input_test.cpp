#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "common/task.hpp"
#include "common/text.hpp"
#include "engine/engine.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/pane_workers.hpp"
#include "panes/terminal_input.hpp"
#include "support/collector.hpp"
#include "cursor_blank.hpp"
#include "end_pane.hpp"
#include "recording_stream.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;

// What the pane shows: its history and its screen's rows.
std::string shownIn(const std::shared_ptr<terminalTab>& tab) { return tab->term->text(); }

struct PaneRig {
  explicit PaneRig(const char* proto)
      : out(std::make_shared<test::TextCollector>()),
        engine(Engine::create([c = out](std::string_view t) { (*c)(t); })),
        tab(makeTerminalTab(engine, "title", proto)) {
    processOutput().take();  // start with no pane marked changed
  }
  ~PaneRig() { test::endPane(*engine, *tab); }
  std::shared_ptr<test::TextCollector> out;
  std::shared_ptr<Engine> engine;
  std::shared_ptr<terminalTab> tab;
};

TEST(TerminalInput, KeysAreSentInOrderByTheWorker) {
  PaneRig rig("Telnet");
  auto stream = std::make_shared<test::RecordingStream>();
  ASSERT_TRUE(rig.engine->attach(rig.engine->currentGeneration(), stream));
  startPaneWorkers(rig.tab);
  for (const char* key : {"l", "s", "\r"}) onTerminalKeys(rig.tab, key);
  for (int i = 0; i < 200 && stream->taken().size() < 3; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(stream->taken(), (std::vector<std::string>{"l", "s", "\r"}));
}

TEST(TerminalInput, FailedSendIsReportedUntilThePaneCloses) {
  PaneRig rig("SSH");
  startPaneWorkers(rig.tab);
  onTerminalKeys(rig.tab, "x");
  std::string text;
  for (int i = 0; i < 200 && (text.empty() || text == withCursorBlank("")); ++i) {
    std::this_thread::sleep_for(10ms);
    text = shownIn(rig.tab);
  }
  EXPECT_EQ(text, withCursorBlank("[Input] not connected\r\n"));  // the cursor on the row below
  markClosed(*rig.tab);
  ASSERT_TRUE(waitForTasks(10s));  // both workers ended on done
  onTerminalKeys(rig.tab, "y");   // queued, but no worker takes it any more
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(shownIn(rig.tab), text);
}

TEST(TerminalInput, StalledConnectionFillsTheQueueThenRefuses) {
  PaneRig rig("Telnet");
  auto stream = std::make_shared<test::RecordingStream>();
  stream->stall(true);
  ASSERT_TRUE(rig.engine->attach(rig.engine->currentGeneration(), stream));
  startPaneWorkers(rig.tab);
  onTerminalKeys(rig.tab, "first");  // taken by the worker, which then blocks in send
  for (int i = 0; i < 200 && rig.tab->input->size() != 0; ++i) std::this_thread::sleep_for(5ms);
  for (int i = 0; i < 512; ++i) onTerminalKeys(rig.tab, "k");
  EXPECT_EQ(shownIn(rig.tab), withCursorBlank(""));
  onTerminalKeys(rig.tab, "refused");
  EXPECT_EQ(shownIn(rig.tab), withCursorBlank(std::string(inputQueueFullNotice) + "\r\n"));
  EXPECT_EQ(rig.tab->input->size(), 512u);
}

TEST(TerminalInput, FtpPaneEchoesAndRunsLines) {
  PaneRig rig("FTP");
  onTerminalKeys(rig.tab, "p");
  onTerminalKeys(rig.tab, "w");
  onTerminalKeys(rig.tab, "d");
  onTerminalKeys(rig.tab, "\r");
  EXPECT_EQ(shownIn(rig.tab), withCursorBlank("pwd\r\n"));
  // Without an FTP connection the shell answers that it is not connected.
  EXPECT_TRUE(rig.out->waitFor("[FTP] Not connected.", 5s)) << rig.out->text();
  EXPECT_EQ(rig.tab->input->size(), 0u);  // nothing went to the input queue
  EXPECT_EQ(rig.tab->ftpInput, "");
}

}  // namespace
}  // namespace skarvell
