/*
 * Names and creates a pane's log file and writes the pane's text to it from a background task.
 * Callers of feed append chunks to pending under mu and wake writerLoop, which swaps the whole
 * queue out, cleans and writes it without the lock, then lowers pendingBytes so that waiting
 * feeders go on. A stop request or a failure ends the loop, which closes the sink before it sets
 * writerEnded. The filter state and carry belong to the writer alone and need no lock.
 */
#include "panes/session_log.hpp"

#include <array>
#include <utility>

#include "common/file_ops.hpp"
#include "common/local_time.hpp"
#include "common/paths.hpp"
#include "common/task.hpp"
#include "common/text.hpp"
#include "panes/output_text.hpp"
#include "panes/terminal_filter.hpp"

namespace skarvell {
namespace {

using Clock = std::chrono::steady_clock;

bool isDeviceName(std::string_view base) {
  static constexpr std::array<std::string_view, 4> plain{"CON", "PRN", "AUX", "NUL"};
  const std::string upper = toUpperAscii(trimSpace(base));
  for (std::string_view name : plain)
    if (upper == name) return true;
  // Exactly four characters, the last from 1 to 9: COM1 matches, COM0 and COM10 do not.
  return upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) &&
         upper[3] >= '1' && upper[3] <= '9';
}

// The log file, opened only when it is new. Others may read it while it is
// written (to follow it), but not write or delete it.
class FileSink final : public LogSink {
public:
  explicit FileSink(std::string at) : path(std::move(at)) {}
  int open() {
    FileOpening how;
    how.access = FileAccess::write;
    // openLogFile relies on open failing for a name that exists: that failure moves it on to the
    // next number.
    how.creation = FileCreation::mustBeNew;
    how.sharing = FileSharing::read;
    how.newFileMode = 0600;
    return file.open(path, how);
  }
  int write(std::string_view bytes) override { return file.writeAll(bytes).code; }
  int flushToDisk() override { return file.flushToDisk(); }
  int close() override { return file.close(); }
  std::string describe(std::string_view op, int code) const override {
    return fileError(op == "flush" ? std::string_view(diskFlushName) : op, path, code).text();
  }

private:
  std::string path;
  PlatformFile file;
};

}  // namespace

std::string logFileStem(std::string_view title) {
  std::u32string cps = decodeUtf8(title);
  for (char32_t& c : cps) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    // The c < 0x80 test must come before the cast, which would fold larger code points onto these
    // characters: U+013A would become 0x3A, a colon.
    if (control || (c < 0x80 && std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) !=
                                    std::string_view::npos))
      c = U'_';
  }
  // Cut before trimming, since the cut itself can leave a dot or blank at the end.
  if (cps.size() > logTitleMost) cps.resize(logTitleMost);
  while (!cps.empty() && (cps.back() == U'.' || cps.back() == U' ')) cps.pop_back();
  std::string stem = encodeUtf8(cps);
  if (stem.empty()) return "session";
  // The system takes "NUL" and "NUL.txt" alike for the device.
  if (isDeviceName(std::string_view(stem).substr(0, stem.find('.')))) stem.insert(0, 1, '_');
  return stem;
}

std::string logFileName(std::string_view title, const std::tm& when) {
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &when);
  return logFileStem(title) + "-" + stamp + ".log";
}

LogOpening openLogFile(const std::string& folder, std::string_view title, std::time_t when) {
  LogOpening out;
  if (const int code = makeFolders(folder)) {
    out.err = fileError("create folder", folder, code);
    return out;
  }
  const std::string name = logFileName(title, localTime(when));
  // Without the four characters of ".log" a counter fits before the extension; the last of the 100
  // names tried ends in "-100.log".
  const std::string base = name.substr(0, name.size() - 4);
  for (int n = 1; n <= 100; ++n) {
    const std::string path = joinPath(folder, n == 1 ? name : base + "-" + std::to_string(n) + ".log");
    auto sink = std::make_unique<FileSink>(path);
    const int code = sink->open();
    if (code == 0) {
      out.sink = std::move(sink);
      out.path = path;
      return out;
    }
    // Another file has this name: the next one. Anything else is the reason.
    if (!nameTaken(path)) {
      out.err = fileError("create", path, code);
      return out;
    }
  }
  out.err = Error("no free log file name for " + joinPath(folder, name));
  return out;
}

SessionLog::SessionLog(std::unique_ptr<LogSink> to, std::string path, FailureNotice notice)
    : sink(std::move(to)), filePath(std::move(path)), onFailure(std::move(notice)),
      starter(std::this_thread::get_id()) {}

SessionLog::~SessionLog() = default;

std::shared_ptr<SessionLog> SessionLog::start(std::unique_ptr<LogSink> to, std::string path,
                                              FailureNotice notice) {
  // Plain new, because make_shared cannot reach the private constructor. That constructor runs on
  // the calling thread and records it as starter.
  std::shared_ptr<SessionLog> log(new SessionLog(std::move(to), std::move(path), std::move(notice)));
  // The task holds the log until the writer ends, whoever lets go of it first.
  startTask([log] { log->writerLoop(); });
  return log;
}

void SessionLog::feed(std::string_view text, bool program) {
  if (text.empty()) return;
  std::unique_lock lock(mu);
  auto open = [this] { return !stopAsked && failedLine.empty() && !writerEnded; };
  if (!open()) return;
  // The limit is tested before the chunk is added, so pending can pass it: with exactly 4 MiB
  // waiting, a feeder goes ahead and adds its whole text.
  if (std::this_thread::get_id() != starter) {
    while (pendingBytes > logPendingLimit && open()) room.wait_for(lock, logWaitStep);
    // The wait releases mu, so the log may have stopped or failed in the meantime.
    if (!open()) return;
  }
  const bool wasEmpty = pending.empty();
  pending.push_back({std::string(text), program});
  pendingBytes += text.size();
  // The writer sleeps only while pending is empty, so a chunk added behind others needs no
  // wake-up.
  if (wasEmpty) wake.notify_one();
}

void SessionLog::requestStop() {
  {
    // Setting the flag under mu keeps the writer from missing it between testing its condition and
    // going to sleep.
    std::lock_guard lock(mu);
    stopAsked = true;
  }
  wake.notify_one();
  room.notify_all();
}

bool SessionLog::waitStopped(std::chrono::milliseconds limit) {
  std::unique_lock lock(mu);
  return ended.wait_for(lock, limit, [this] { return writerEnded; });
}

bool SessionLog::stop(std::chrono::milliseconds limit) {
  requestStop();
  return waitStopped(limit);
}

bool SessionLog::active() const {
  std::lock_guard lock(mu);
  return !stopAsked && failedLine.empty() && !writerEnded;
}

std::string SessionLog::failure() const {
  std::lock_guard lock(mu);
  return failedLine;
}

void SessionLog::fail(std::string line) {
  {
    std::lock_guard lock(mu);
    failedLine = line;
  }
  room.notify_all();
  // Called without mu, so the notice may use feed, active or failure on this log. Waiting for the
  // writer here would just use up the limit, since this same thread sets writerEnded later.
  if (onFailure) onFailure(line);
}

bool SessionLog::writeChunks(const std::deque<Chunk>& chunks, bool last) {
  std::string out;
  for (const Chunk& c : chunks) {
    // Both ansi and carry live on between calls, so an escape sequence or a character split across
    // two batches is still treated as one.
    if (c.program) ansi = ansiPlain;
    appendValidUtf8(out, carry, sanitizeTerminal(ansi, c.text).text);
  }
  // A sequence the session never finished ends the file as one U+FFFD.
  if (last && !carry.empty()) {
    out += "\xEF\xBF\xBD";
    carry.clear();
  }
  // A batch can clean to nothing, as a lone ESC [2J does; the sink is then not called.
  if (out.empty()) return true;
  if (const int code = sink->write(out)) {
    fail("Log stopped: " + sink->describe("write", code));
    return false;
  }
  return true;
}

void SessionLog::writerLoop() {
  bool unflushed = false;  // written since the last flush to the disk
  Clock::time_point lastFlush = Clock::now();
  bool ok = true;
  for (;;) {
    std::deque<Chunk> batch;
    std::size_t batchBytes = 0;
    bool stopping = false;
    {
      std::unique_lock lock(mu);
      auto due = [this] { return !pending.empty() || stopAsked; };
      // Unflushed text puts a deadline on the sleep, so the end of a burst reaches the disk even
      // if the session goes quiet. With the last flush at 0 ms and a write at 300 ms, the writer
      // wakes by about 1000 ms with an empty batch and flushes.
      if (unflushed) wake.wait_until(lock, lastFlush + logDiskFlushEvery, due);
      else wake.wait(lock, due);
      batch.swap(pending);
      for (const Chunk& c : batch) batchBytes += c.text.size();
      // Read under the same lock as the swap: feed refuses text once stopAsked is set, so a batch
      // taken with stopping true is the last and leaves nothing behind.
      stopping = stopAsked;
    }
    // Pending bytes count until written, so feeders wait for the disk.
    ok = writeChunks(batch, stopping);
    {
      std::lock_guard lock(mu);
      // Subtracted rather than zeroed, because feeders may have queued more since the swap.
      pendingBytes -= batchBytes;
    }
    room.notify_all();
    if (!ok) break;
    unflushed = unflushed || batchBytes > 0;
    if (unflushed && (stopping || Clock::now() - lastFlush >= logDiskFlushEvery)) {
      if (const int code = sink->flushToDisk()) {
        fail("Log stopped: " + sink->describe("flush", code));
        ok = false;
        break;
      }
      unflushed = false;
      lastFlush = Clock::now();
    }
    if (stopping) break;
  }
  const int closed = sink->close();
  // Testing ok first keeps the earlier reason after a failed write or flush, and keeps the notice
  // to a single call.
  if (ok && closed != 0) fail("Log stopped: " + sink->describe("close", closed));
  {
    std::lock_guard lock(mu);
    writerEnded = true;
    // After a failure, chunks still queued are dropped here unwritten.
    pending.clear();
    pendingBytes = 0;
  }
  ended.notify_all();
  room.notify_all();
}

}  // namespace skarvell
