// A pane's break: which panes offer one, and how it reaches the stream
// through the pane's input queue, in turn with the keys and to every pane
// that takes part in typing to all.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/task.hpp"
#include "common/text.hpp"
#include "engine/engine.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/pane_break.hpp"
#include "panes/pane_workers.hpp"
#include "panes/terminal_input.hpp"
#include "protocols/protocols.hpp"
#include "cursor_blank.hpp"
#include "end_pane.hpp"
#include "recording_stream.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;

// The stream the next connect attaches (connect rows are plain functions).
std::shared_ptr<test::RecordingStream> nextStream;
void attachNext(Engine& engine, std::int64_t gen, const ConnConfig&) { engine.attach(gen, nextStream); }

// A real protocol's row, connecting to a RecordingStream.
ProtocolRow rowOf(Protocol id) {
  ProtocolRow row = protocolRow(id);
  row.connect = attachNext;
  return row;
}

struct Pane {
  Pane(const ProtocolRow& row, bool connect = true)
      : stream(std::make_shared<test::RecordingStream>()),
        engine(Engine::create(nullptr)),
        tab(makeTerminalTab(engine, "title", std::string(row.name))) {
    if (!connect) return;
    nextStream = stream;
    engine->connect({std::string(row.name), "127.0.0.1", 23}, &row);
    for (int i = 0; i < 500 && engine->state() != SessionState::live; ++i) std::this_thread::sleep_for(2ms);
  }
  ~Pane() { test::endPane(*engine, *tab); }
  std::shared_ptr<test::RecordingStream> stream;
  std::shared_ptr<Engine> engine;
  std::shared_ptr<terminalTab> tab;
};

// Only a live Telnet or serial session offers a break; a pane never
// connected, or whose session ended, gives none (and queues nothing).
TEST(PaneBreak, OnlyALiveTelnetOrSerialSessionOffersOne) {
  struct Case {
    Protocol id;
    bool breaks;
  };
  for (const Case c : {Case{Protocol::telnet, true}, Case{Protocol::console, true}, Case{Protocol::ssh, false},
                       Case{Protocol::ftp, false}}) {
    const ProtocolRow row = rowOf(c.id);
    SCOPED_TRACE(std::string(row.name));
    Pane idle(row, false);
    EXPECT_FALSE(canSendBreak(*idle.tab));
    Pane pane(row);
    ASSERT_EQ(pane.engine->state(), SessionState::live);
    EXPECT_EQ(canSendBreak(*pane.tab), c.breaks);
    pane.engine->disconnect();
    EXPECT_FALSE(canSendBreak(*pane.tab));
    queueBreak(pane.tab);
    EXPECT_EQ(pane.tab->input->size(), 0u);
    markClosed(*pane.tab);
    EXPECT_FALSE(canSendBreak(*pane.tab));
  }
}

TEST(PaneBreak, GoesOutInTurnWithTheKeys) {
  const ProtocolRow row = rowOf(Protocol::telnet);
  Pane pane(row);
  startPaneWorkers(pane.tab);
  onTerminalKeys(pane.tab, "a");
  queueBreak(pane.tab);
  onTerminalKeys(pane.tab, "b");
  EXPECT_EQ(pane.stream->waitForEvents(3), (std::vector<std::string>{"a", "BREAK", "b"}));
}

// A break behind a stalled write fills no more than the queue's room: the
// one past it is refused with the notice that keys get.
TEST(PaneBreak, AFullQueueRefusesTheBreakWithTheNotice) {
  const ProtocolRow row = rowOf(Protocol::console);
  Pane pane(row);
  pane.stream->stall(true);
  startPaneWorkers(pane.tab);
  onTerminalKeys(pane.tab, "first");  // taken by the worker, which then waits in the write
  for (int i = 0; i < 200 && pane.tab->input->size() != 0; ++i) std::this_thread::sleep_for(5ms);
  for (std::size_t i = 0; i < inputQueueRoom; ++i) queueBreak(pane.tab);
  EXPECT_EQ(pane.tab->term->text(), withCursorBlank(""));
  queueBreak(pane.tab);
  EXPECT_EQ(pane.tab->term->text(), withCursorBlank(std::string(inputQueueFullNotice) + "\r\n"));
  EXPECT_EQ(pane.tab->input->size(), inputQueueRoom);
}

// Typing to all: every pane that takes part and can send a break gets one;
// an SSH pane and an ended Telnet session that take part are passed over
// without a word, and a pane outside the round gets nothing.
TEST(PaneBreak, TypingToAllReachesEveryPaneThatCanBreak) {
  const ProtocolRow telnet = rowOf(Protocol::telnet);
  const ProtocolRow serial = rowOf(Protocol::console);
  const ProtocolRow ssh = rowOf(Protocol::ssh);
  Pane first(telnet), second(serial), secure(ssh), ended(telnet), outside(telnet);
  ended.engine->disconnect();
  TypeToAll typing;
  typing.switchOn({first.tab, second.tab, secure.tab, ended.tab, outside.tab});
  typing.setTakesPart(outside.tab, false);

  breakFrom(typing, second.tab);
  for (Pane* p : {&first, &second}) EXPECT_EQ(p->tab->input->size(), 1u);
  for (Pane* p : {&secure, &ended, &outside}) EXPECT_EQ(p->tab->input->size(), 0u);
  for (Pane* p : {&first, &second, &secure, &ended, &outside})
    EXPECT_EQ(p->tab->term->text(), withCursorBlank(""));

  // From the pane outside the round, the break is its own alone.
  breakFrom(typing, outside.tab);
  EXPECT_EQ(outside.tab->input->size(), 1u);
  EXPECT_EQ(first.tab->input->size(), 1u);
}

}  // namespace
}  // namespace skarvell
