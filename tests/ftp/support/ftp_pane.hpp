#pragma once
// An engine with a text sink, driven the way an FTP pane drives it: connect,
// then one command line at a time, each answered up to its prompt.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/conn_config.hpp"
#include "engine/engine.hpp"

namespace skarvell::test {

// What ends every answered line of an FTP pane.
inline const std::string ftpPrompt = "ftp> ";

// The form of an FTP connection to a server on 127.0.0.1.
ConnConfig ftpTo(int port, std::string user = "", std::string password = "");

class PaneText {
public:
  void add(std::string_view t) {
    std::lock_guard lock(mu);
    collected.append(t);
    largestSeen = std::max(largestSeen, t.size());
    cv.notify_all();
  }
  // The size of the largest single text handed over so far.
  std::size_t largest() const {
    std::lock_guard lock(mu);
    return largestSeen;
  }
  std::string all() const {
    std::lock_guard lock(mu);
    return collected;
  }
  std::size_t size() const {
    std::lock_guard lock(mu);
    return collected.size();
  }
  // Waits until the text from offset from on contains needle; returns that
  // text up to the end of needle, or everything from `from` on a time-out.
  std::string waitFrom(std::size_t from, std::string_view needle, std::chrono::milliseconds limit,
                       bool* found = nullptr);

private:
  mutable std::mutex mu;
  std::condition_variable cv;
  std::string collected;
  std::size_t largestSeen = 0;
};

class FtpPane {
public:
  static constexpr std::string_view connectedText =
      "\r\n[FTP] Connected. Type help for FTP commands.\r\nftp> ";

  explicit FtpPane(EngineOptions options = {});
  ~FtpPane();

  // Connects and waits for the connected message or any "[FTP]" failure;
  // returns all text shown so far.
  std::string connect(const ConnConfig& settings,
                      std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Types one line and returns what it shows, up to and including its prompt
  // (or up to "FTP disconnected.\r\n" for quit and exit).
  std::string run(const std::string& line,
                  std::chrono::milliseconds limit = std::chrono::seconds(60));

  std::shared_ptr<PaneText> text = std::make_shared<PaneText>();
  std::shared_ptr<Engine> engine;
};

}  // namespace skarvell::test
