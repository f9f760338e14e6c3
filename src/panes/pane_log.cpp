#include "panes/pane_log.hpp"

#include <ctime>
#include <system_error>

#include "common/text.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/session_log.hpp"

namespace skarvell {

namespace {

// Lines reach a log as they join the history; those still on the screen
// when the log ends are its last lines.
void logScreenRows(terminalTab& tab, SessionLog& log) {
  if (!tab.term) return;
  writePaneLogLines(tab, log);
  log.feed(tab.term->screenText(), true);
}

}  // namespace

bool paneLogging(const terminalTab& tab) {
  const auto log = tab.log.get();
  return log && log->active();
}

void startPaneLog(const std::shared_ptr<terminalTab>& tab, const std::string& folder) {
  if (!tab || paneLogging(*tab)) return;
  LogOpening file = openLogFile(folder, tab->title, std::time(nullptr));
  if (file.err) {
    queueOutput(tab, framed("[Log not started: " + file.err.text() + "]"));
    return;
  }
  // The pane holds the log, so the log's callback holds the pane weakly; a shared pointer here
  // would keep both alive.
  std::weak_ptr<terminalTab> pane = tab;
  std::shared_ptr<SessionLog> log;
  try {
    log = SessionLog::start(std::move(file.sink), file.path, [pane](const std::string& line) {
      if (auto t = pane.lock()) queueOutput(t, framed("[" + line + "]"));
    });
  } catch (const std::system_error& e) {
    queueOutput(tab, framed(std::string("[Log not started: ") + e.what() + "]"));
    return;
  }
  // Said before the log is attached, so the file holds only the session.
  queueOutput(tab, framed("[Logging to " + log->path() + "]"));
  if (tab->term) tab->term->startLog();
  tab->log.exchange(log);
}

void stopPaneLog(const std::shared_ptr<terminalTab>& tab) {
  if (!tab) return;
  const auto log = tab->log.exchange(nullptr);
  if (!log) return;
  logScreenRows(*tab, *log);
  // Read before stop(), after which the log no longer counts as active. A log that failed earlier,
  // or during its last flush, gets no stopped line.
  const bool wasActive = log->active();
  log->stop();
  if (wasActive && log->failure().empty()) queueOutput(tab, framed("[Log stopped: " + log->path() + "]"));
}

void stopPaneLogs(const std::vector<std::shared_ptr<terminalTab>>& panes) {
  std::vector<std::shared_ptr<SessionLog>> logs;
  for (const auto& tab : panes)
    if (tab)
      if (auto log = tab->log.exchange(nullptr)) {
        logScreenRows(*tab, *log);
        logs.push_back(std::move(log));
      }
  // Every log is asked to stop before the first wait, so they can finish side by side within the
  // one deadline.
  for (const auto& log : logs) log->requestStop();
  const auto deadline = std::chrono::steady_clock::now() + logStopWait;
  for (const auto& log : logs) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !log->waitStopped(left)) break;
  }
}

}  // namespace skarvell
