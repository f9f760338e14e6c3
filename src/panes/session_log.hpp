#pragma once
// A pane's session log: everything the pane receives, cleaned as its view
// cleans it (with a filter state of its own), written to a file by a writer
// task of its own. It is fed where output is queued for the view, before the
// view's overflow rule, so a flood that makes the view drop text loses
// nothing here.
//
// Memory stays bounded by slowing the peer, never by dropping text: a feeder
// other than the thread that started the log (a reader of the peer) waits,
// in steps of logWaitStep, while more than logPendingLimit bytes wait for
// the writer. The starting thread (the user-interface thread) never waits;
// its few lines of its own are taken over the limit.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "common/error.hpp"

namespace skarvell {

inline constexpr std::size_t logPendingLimit = 4u << 20;
inline constexpr std::chrono::milliseconds logWaitStep{100};
// What reaches the system is on the disk itself at most this much later.
inline constexpr std::chrono::milliseconds logDiskFlushEvery{1000};
// The longest a pane's closing (or a stop) waits for the log's last flush.
inline constexpr std::chrono::milliseconds logStopWait{2000};
// Code points of a pane title kept in a log's file name.
inline constexpr std::size_t logTitleMost = 64;

// Where a log's bytes go: its file, or in tests a sink that fails on cue.
// Called on the writer task only. Results are the system's error codes (0
// for success).
class LogSink {
public:
  virtual ~LogSink() = default;
  virtual int write(std::string_view bytes) = 0;
  virtual int flushToDisk() = 0;
  virtual int close() = 0;
  // The wording of a failure of `op` ("write", "flush", "close").
  virtual std::string describe(std::string_view op, int code) const = 0;
};

// The title as a part of a Windows file name: \ / : * ? " < > | and control
// characters become '_', at most logTitleMost code points, no trailing dot or
// blank, never a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with
// an extension), "session" when nothing is left.
std::string logFileStem(std::string_view title);

// "<stem>-YYYYMMDD-HHMMSS.log".
std::string logFileName(std::string_view title, const std::tm& when);

struct LogOpening {
  std::unique_ptr<LogSink> sink;
  std::string path;
  Error err;  // the whole reason, worded for the pane
};
// Creates the folder when missing and a new file in it named for the title
// and the local time `when` (with "-2", "-3", ... before ".log" when that
// name is taken): an existing file is never opened, so never overwritten.
LogOpening openLogFile(const std::string& folder, std::string_view title, std::time_t when);

class SessionLog {
public:
  // Receives the line the pane shows when the log ends by itself (a failed
  // write or flush); called once, on the writer task.
  using FailureNotice = std::function<void(const std::string& line)>;

  // Starts the writer task; the calling thread is the one that never waits.
  // Throws std::system_error when no thread can be started.
  static std::shared_ptr<SessionLog> start(std::unique_ptr<LogSink> sink, std::string path,
                                           FailureNotice onFailure);
  ~SessionLog();
  SessionLog(const SessionLog&) = delete;
  SessionLog& operator=(const SessionLog&) = delete;

  // Hands a text the pane received to the writer. `program`: the program's
  // own line, cleaned from plain text whatever a peer left unfinished. Any
  // thread; ignored once the log has stopped or failed.
  void feed(std::string_view text, bool program);

  // Asks the writer to write what is pending, flush to the disk and close.
  // Any thread; never waits. Feeders waiting for room stop waiting.
  void requestStop();
  // Waits at most `limit` for the writer to end; true when it did (the file
  // is then closed). The writer goes on in the background otherwise.
  bool waitStopped(std::chrono::milliseconds limit);
  // Both: the pane's Stop, its closing and the program's exit.
  bool stop(std::chrono::milliseconds limit = logStopWait);

  // Not stopped and not failed.
  bool active() const;
  // The pane's line about why the log ended by itself; empty while it has not.
  std::string failure() const;
  const std::string& path() const { return filePath; }

private:
  struct Chunk {
    std::string text;
    bool program = false;
  };
  SessionLog(std::unique_ptr<LogSink> sink, std::string path, FailureNotice onFailure);
  void writerLoop();
  // Cleans the chunks into the file's text; false after a failed write.
  bool writeChunks(const std::deque<Chunk>& chunks, bool last);
  void fail(std::string line);

  const std::unique_ptr<LogSink> sink;
  const std::string filePath;
  const FailureNotice onFailure;
  const std::thread::id starter;

  mutable std::mutex mu;
  std::condition_variable wake;    // the writer: text pending or stop asked
  std::condition_variable room;    // waiting feeders: pending shrank or the log ended
  std::condition_variable ended;   // the writer has ended
  std::deque<Chunk> pending;
  std::size_t pendingBytes = 0;
  bool stopAsked = false;
  bool writerEnded = false;
  std::string failedLine;

  // Writer task only.
  int ansi = 0;
  std::string carry;
};

// The log pointer of a pane: set and cleared on the user-interface thread,
// read by the threads that queue the pane's output.
class PaneLogSlot {
public:
  std::shared_ptr<SessionLog> get() const {
    std::lock_guard lock(mu);
    return log;
  }
  // Puts `next` in and gives back what was there.
  std::shared_ptr<SessionLog> exchange(std::shared_ptr<SessionLog> next) {
    std::lock_guard lock(mu);
    log.swap(next);
    return next;
  }

private:
  mutable std::mutex mu;
  std::shared_ptr<SessionLog> log;
};

}  // namespace skarvell
