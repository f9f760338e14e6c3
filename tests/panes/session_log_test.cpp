/*
 * Checks pane logging from the file name down to the thread that writes. A title becomes a file
 * name, openLogFile creates the file and hands back a sink, and SessionLog::start takes that sink
 * over; fed text is then cleaned, queued and written in the background. Because of that, the tests
 * read a log's contents after its stop, when the writer is done with them. Two tests drive the
 * same path through a pane, with reader threads racing log starts, stops and resizes. The writer
 * tests swap the file for a scripted sink whose state, shared under one mutex, lets them stall or
 * fail writes and see the order of calls.
 */
#include "panes/session_log.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "common/paths.hpp"
#include "common/task.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/pane_log.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---- File names -----------------------------------------------------------

struct StemCase {
  // Becomes the last part of the test's name, so it must be unique here and made of letters and
  // digits.
  const char* name;
  const char* title;
  std::string stem;
};

class LogFileStem : public ::testing::TestWithParam<StemCase> {};

TEST_P(LogFileStem, IsSafeOnWindows) { EXPECT_EQ(logFileStem(GetParam().title), GetParam().stem); }

// Trailing dots and blanks go before the device name check, so "LPT9 " becomes _LPT9. That check
// ignores case and any extension, as nul.txt shows, but wants the whole name: COM10 and CONSOLE
// stay as they are. A byte that is not UTF-8 turns into U+FFFD, which is EF BF BD.
INSTANTIATE_TEST_SUITE_P(
    Titles, LogFileStem,
    ::testing::Values(StemCase{"Kept", "Telnet  10.0.0.1", "Telnet  10.0.0.1"},
                      StemCase{"Reserved", "a\\b/c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
                      StemCase{"Controls", "x\x01y\x7Fz\t", "x_y_z_"},
                      StemCase{"NonAscii", "caf\xC3\xA9 \xE2\x80\xA6", "caf\xC3\xA9 \xE2\x80\xA6"},
                      StemCase{"TrailingDotsBlanks", "host. . ", "host"},
                      StemCase{"Empty", "", "session"},
                      StemCase{"NothingLeft", " ..", "session"},
                      StemCase{"Con", "CON", "_CON"},
                      StemCase{"NulWithExtension", "nul.txt", "_nul.txt"},
                      StemCase{"Com1", "com1", "_com1"},
                      StemCase{"Lpt9Blank", "LPT9 ", "_LPT9"},
                      StemCase{"Com10", "COM10", "COM10"},
                      StemCase{"Console", "CONSOLE", "CONSOLE"},
                      StemCase{"InvalidUtf8", "\xFF", "\xEF\xBF\xBD"}),
    [](const auto& p) { return std::string(p.param.name); });

// The stem is cut to 64 characters first and trimmed after. In the last case 60 letters, two
// blanks and four dots make 66 before the zz, so the cut leaves two blanks and two dots at the
// end, and the trim takes them off.
TEST(LogFileName, BoundedAndStamped) {
  std::tm when{};
  // tm counts years from 1900 and months from 0, so month 11 gives the 12 in 20261205.
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 5;
  when.tm_hour = 7;
  when.tm_min = 8;
  when.tm_sec = 9;
  EXPECT_EQ(logFileName("SSH  r1", when), "SSH  r1-20261205-070809.log");
  // 70 two-byte code points: 64 kept, whole.
  std::string longTitle;
  for (int i = 0; i < 70; ++i) longTitle += "\xC3\xA9";
  EXPECT_EQ(logFileStem(longTitle), longTitle.substr(0, 128));
  // A cut that ends on blanks and dots drops them.
  EXPECT_EQ(logFileStem(std::string(60, 'a') + "  ....zz"), std::string(60, 'a'));
}

// ---- Files ----------------------------------------------------------------

class LogFiles : public ::testing::Test {
protected:
  // A random suffix gives each test its own folder, so the tests that count the files in it see
  // just their own logs.
  void SetUp() override {
    const fs::path dir = fs::temp_directory_path() /
                         ("skarvell-session-log-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    folder = dir.string();
  }
  void TearDown() override {
    // With an error code remove_all reports a failure instead of throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // Binary mode keeps CR LF as it is on the disk; text mode on Windows would fold it to LF and
  // hide what the tests compare.
  static std::string contentOf(const std::string& path) {
    std::ifstream in(fs::path(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  std::string folder;
};

TEST_F(LogFiles, CleansAsTheViewDoesWithCrLfAndWritesAllOnStop) {
  // Neither "deeper" nor "logs" exists yet, so openLogFile has to create both levels.
  const std::string logs = joinPath(joinPath(folder, "deeper"), "logs");
  LogOpening file = openLogFile(logs, "Telnet  host:23", std::time(nullptr));
  ASSERT_FALSE(file.err) << file.err.text();
  ASSERT_TRUE(file.sink);
  EXPECT_EQ(fs::path(file.path).parent_path(), fs::path(logs));
  EXPECT_EQ(fs::path(file.path).filename().string().rfind("Telnet  host_23-", 0), 0u) << file.path;

  auto log = SessionLog::start(std::move(file.sink), file.path, nullptr);
  EXPECT_TRUE(log->active());
  // LF, CR LF and the lone CR after "three" each end up as CR LF in the file.
  log->feed("one\ntwo\r\nthree\r", false);
  log->feed("\x1b[3", false);  // a colour split between chunks
  log->feed("1mred\x1b[0m \x1b]0;title\x07", false);
  log->feed("\xC3", false);  // a code point split between chunks
  log->feed("\xA9\tend\n\x1b[", false);
  // Were the parser not reset, the open ESC [ would take the "[" of this text as its final byte,
  // and the file would say "Program line]".
  log->feed("[Program line]", true);  // starts from plain text after the unfinished sequence
  // E2 82 begins a three-byte character whose last byte does not come. The stop writes one U+FFFD
  // for the pair.
  log->feed("\x1b[2Jafter clear\n\xE2\x82", false);
  ASSERT_TRUE(log->stop(10s));
  EXPECT_FALSE(log->active());
  EXPECT_EQ(contentOf(file.path),
            "one\r\ntwo\r\nthree\r\nred \xC3\xA9\tend\r\n[Program line]after clear\r\n\xEF\xBF\xBD");

  // The same title at the same second: a new name, the first file kept.
  const std::time_t now = std::time(nullptr);
  LogOpening a = openLogFile(logs, "same", now);
  // Both calls get the same time value, so the names are bound to collide, and the second file
  // gets -2 before its extension.
  LogOpening b = openLogFile(logs, "same", now);
  ASSERT_FALSE(a.err);
  ASSERT_FALSE(b.err);
  EXPECT_NE(a.path, b.path);
  EXPECT_EQ(b.path.substr(b.path.size() - 6), "-2.log");
  ASSERT_EQ(a.sink->write("first"), 0);
  ASSERT_EQ(a.sink->close(), 0);
  ASSERT_EQ(b.sink->close(), 0);
  EXPECT_EQ(contentOf(a.path), "first");
}

TEST_F(LogFiles, AFolderThatCannotBeCreatedIsTheReason) {
  const std::string blocker = joinPath(folder, "logs");
  // The temporary stream closes at the end of this statement, so a plain file already stands where
  // the folder should go.
  std::ofstream(fs::path(blocker)) << "a plain file";
  LogOpening file = openLogFile(blocker, "pane", std::time(nullptr));
  EXPECT_FALSE(file.sink);
  ASSERT_TRUE(file.err);
  EXPECT_EQ(file.err.text().rfind("create folder " + blocker + ": ", 0), 0u) << file.err.text();
  // The text must be longer than its prefix, which means a cause follows the colon.
  EXPECT_GT(file.err.text().size(), ("create folder " + blocker + ": ").size());
}

// Readers queue a pane's output while the user starts and stops its log: every
// file holds whole lines only, and the pane's log pointer is shared safely.
TEST_F(LogFiles, ReadersFeedWhileTheLogIsStartedAndStopped) {
  auto tab = makeTerminalTab(nullptr, "race", "Telnet");
  std::atomic<bool> go{true};
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r)
    readers.emplace_back([&, r] {
      for (int i = 0; go.load() && i < 100000; ++i)
        queueOutput(tab, "r" + std::to_string(r) + " line " + std::to_string(i) + "\r\n", OutputOrigin::peer);
    });
  const std::string logs = joinPath(folder, "logs");
  for (int i = 0; i < 10; ++i) {
    // The rounds last a few milliseconds, so several logs can start within one second; the count
    // of ten files below holds because a taken name is not reused.
    startPaneLog(tab, logs);
    EXPECT_TRUE(paneLogging(*tab));
    std::this_thread::sleep_for(5ms);
    stopPaneLog(tab);
    EXPECT_FALSE(paneLogging(*tab));
  }
  go = false;
  for (auto& t : readers) t.join();
  int files = 0;
  for (const auto& entry : fs::directory_iterator(logs)) {
    ++files;
    // getline splits at LF and leaves the CR, so a line cut by a start or stop shows up as a
    // missing CR or a missing reader prefix.
    std::istringstream lines(contentOf(entry.path().string()));
    for (std::string line; std::getline(lines, line);) {
      ASSERT_FALSE(line.empty());
      EXPECT_EQ(line.back(), '\r');
      EXPECT_TRUE(line.rfind("r0 line ", 0) == 0 || line.rfind("r1 line ", 0) == 0) << line;
    }
  }
  EXPECT_EQ(files, 10);
  markClosed(*tab);
  // The list of changed panes is shared by the whole process; taking it here keeps this pane out
  // of later tests.
  processOutput().take();
}

// A pane resized while its reader floods: rows a smaller pane pushes into
// the history reach the log after every older line the reader made, however
// the two threads meet, and every line once.
TEST_F(LogFiles, LinesPushedOutByResizesKeepTheirOrder) {
  auto tab = makeTerminalTab(nullptr, "resized", "Telnet", 40, 10);
  const std::string logs = joinPath(folder, "logs");
  startPaneLog(tab, logs);
  ASSERT_TRUE(paneLogging(*tab));
  constexpr int total = 20000;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    for (int n = 0; n < total; n += 50) {
      std::string chunk;
      for (int k = n; k < n + 50; ++k) chunk += "line " + std::to_string(k) + "\r\n";
      queueOutput(tab, chunk, OutputOrigin::peer);
    }
    done = true;
  });
  for (int i = 0; i < 20000 && !done.load(); ++i) resizePaneTerminal(tab, i % 2 ? 40 : 20, i % 2 ? 10 : 5);
  reader.join();
  stopPaneLog(tab);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(logs)) files.push_back(entry.path().string());
  ASSERT_EQ(files.size(), 1u);
  std::istringstream lines(contentOf(files[0]));
  int expected = 0, faults = 0;
  std::string first;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("line ", 0) != 0) continue;
    const int n = std::stoi(line.substr(5));
    if (n != expected && faults++ == 0) first = "line " + std::to_string(n) + " where " + std::to_string(expected) + " was due";
    expected = n + 1;
  }
  EXPECT_EQ(faults, 0) << first;
  // Lines missing at the very end cause no fault above; this comparison catches them.
  EXPECT_EQ(expected, total);
  markClosed(*tab);
  processOutput().take();
}

// ---- The writer -----------------------------------------------------------

// Records what the writer does; fails writes on cue, or holds them until let go.
class ScriptedSink final : public LogSink {
public:
  // Held by the test and the sink together, so it can still be read after the log has destroyed
  // its sink.
  struct Shared {
    std::mutex mu;
    std::condition_variable changed;
    std::string written;
    std::vector<std::string> calls;
    int failWritesWith = 0;
    bool hold = false;
    // Raised before the hold, so a test can tell that the writer is inside a write while calls is
    // still empty.
    int entered = 0;  // writes begun
  };
  explicit ScriptedSink(std::shared_ptr<Shared> state) : s(std::move(state)) {}
  int write(std::string_view bytes) override {
    std::unique_lock lock(s->mu);
    ++s->entered;
    s->changed.notify_all();
    // The limit of 30 seconds lets the writer go even if a failed test leaves hold set.
    s->changed.wait_for(lock, 30s, [&] { return !s->hold; });
    s->calls.push_back("write");
    s->changed.notify_all();
    if (s->failWritesWith) return s->failWritesWith;
    s->written += bytes;
    return 0;
  }
  int flushToDisk() override { return record("flush"); }
  int close() override { return record("close"); }
  std::string describe(std::string_view op, int code) const override {
    return std::string(op) + " failed with " + std::to_string(code);
  }

private:
  int record(const char* call) {
    std::lock_guard lock(s->mu);
    s->calls.push_back(call);
    s->changed.notify_all();
    return 0;
  }
  std::shared_ptr<Shared> s;
};

// The members are in a needed order: log is initialised from shared, and its callback uses
// noticeMu and notices, so these must exist first. The callback captures this, so a Writer must
// stay where it was built.
struct Writer {
  std::shared_ptr<ScriptedSink::Shared> shared = std::make_shared<ScriptedSink::Shared>();
  std::mutex noticeMu;
  std::vector<std::string> notices;
  std::shared_ptr<SessionLog> log = SessionLog::start(
      std::make_unique<ScriptedSink>(shared), "scripted.log", [this](const std::string& line) {
        std::lock_guard lock(noticeMu);
        notices.push_back(line);
      });
  // The condition runs with the shared mutex held, so it reads the state directly and must not
  // lock that mutex again.
  bool waitFor(const std::function<bool()>& done) {
    std::unique_lock lock(shared->mu);
    return shared->changed.wait_for(lock, 10s, done);
  }
};

TEST(SessionLogWriter, FlushesWithinASecondAndOnStop) {
  Writer w;
  w.log->feed("line\n", false);
  // Without a stop: written, then on the disk within about a second.
  EXPECT_TRUE(w.waitFor([&] { return w.shared->calls == std::vector<std::string>{"write", "flush"}; }));
  w.log->feed("last\n", false);
  ASSERT_TRUE(w.log->stop(10s));
  std::lock_guard lock(w.shared->mu);
  EXPECT_EQ(w.shared->written, "line\r\nlast\r\n");
  EXPECT_EQ(w.shared->calls, (std::vector<std::string>{"write", "flush", "write", "flush", "close"}));
  EXPECT_TRUE(w.notices.empty());
}

TEST(SessionLogWriter, AWriteErrorEndsTheLogWithTheReason) {
  Writer w;
  w.shared->failWritesWith = 112;
  w.log->feed("lost\n", false);
  // Waits without asking for a stop, which shows that the failed write alone ended the log.
  ASSERT_TRUE(w.log->waitStopped(10s));
  EXPECT_FALSE(w.log->active());
  EXPECT_EQ(w.log->failure(), "Log stopped: write failed with 112");
  w.log->feed("ignored\n", false);
  EXPECT_TRUE(w.log->stop(1s));
  std::lock_guard lock(w.shared->mu);
  EXPECT_EQ(w.shared->calls, (std::vector<std::string>{"write", "close"}));
  std::lock_guard noticeLock(w.noticeMu);
  EXPECT_EQ(w.notices, std::vector<std::string>{"Log stopped: write failed with 112"});
}

TEST(SessionLogWriter, AFeederSlowsInsteadOfLosingAndTheStarterNeverWaits) {
  Writer w;
  {
    std::lock_guard lock(w.shared->mu);
    w.shared->hold = true;  // a disk that does not keep up
  }
  // The starting thread (the user-interface thread) gives more than the
  // limit at once and does not wait.
  const std::string block(64 * 1024, 'x');
  const auto started = std::chrono::steady_clock::now();
  // The division rounds down, so two extra blocks exceed the limit by more than one block,
  // whatever the remainder.
  const std::size_t blocks = logPendingLimit / block.size() + 2;
  for (std::size_t i = 0; i < blocks; ++i) w.log->feed(block, true);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

  // Another thread (a peer's reader) waits while that much is pending.
  std::atomic<int> fed{0};
  std::thread reader([&] {
    for (int i = 0; i < 4; ++i) {
      w.log->feed("peer " + std::to_string(i) + "\n", false);
      ++fed;
    }
  });
  std::this_thread::sleep_for(3 * logWaitStep);
  // fed rises after feed returns, so zero means the first call is still waiting.
  EXPECT_EQ(fed.load(), 0);
  {
    std::lock_guard lock(w.shared->mu);
    w.shared->hold = false;
  }
  w.shared->changed.notify_all();
  reader.join();
  EXPECT_EQ(fed.load(), 4);
  ASSERT_TRUE(w.log->stop(10s));
  std::lock_guard lock(w.shared->mu);
  // Each "peer N" is 6 characters plus CR LF, hence 4 * 8. The size is asserted first because
  // substr throws when its start lies past the end.
  ASSERT_EQ(w.shared->written.size(), blocks * block.size() + 4 * 8);
  EXPECT_EQ(w.shared->written.substr(blocks * block.size()), "peer 0\r\npeer 1\r\npeer 2\r\npeer 3\r\n");
}

TEST(SessionLogWriter, StopWaitsABoundedTimeForAStuckDisk) {
  Writer w;
  {
    std::lock_guard lock(w.shared->mu);
    w.shared->hold = true;
  }
  w.log->feed(std::string(logPendingLimit + 1, 'y'), false);
  // Makes sure the writer is stuck in its first write before the reader starts.
  ASSERT_TRUE(w.waitFor([&] { return w.shared->entered == 1; }));
  // A reader waits for room; the stop lets it go.
  std::thread reader([&] { w.log->feed("after\n", false); });
  std::this_thread::sleep_for(2 * logWaitStep);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(w.log->stop(300ms));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // This join would hang if the stop had not released the waiting reader.
  reader.join();
  {
    std::lock_guard lock(w.shared->mu);
    w.shared->hold = false;
  }
  w.shared->changed.notify_all();
  EXPECT_TRUE(w.log->waitStopped(10s));
  EXPECT_TRUE(waitForTasks(10s));
  std::lock_guard lock(w.shared->mu);
  // The text of the released reader is not in the file, while all that was queued before the stop
  // is.
  EXPECT_EQ(w.shared->written, std::string(logPendingLimit + 1, 'y'));
}

}  // namespace
}  // namespace skarvell
