#pragma once
// A stream for pane tests: records the writes and breaks that reach it, in
// order (a break as "BREAK"), and stalls its writes while told to, as a peer
// that stopped reading.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_stream.hpp"

namespace skarvell::test {

class RecordingStream : public ByteStream {
public:
  IoResult Read(std::span<char>) override { return {0, Error::endOfStream()}; }
  IoResult Write(std::string_view data) override {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return !stalled || closed; });
    if (closed) return {0, Error("closed")};
    seen.emplace_back(data);
    cv.notify_all();
    return {data.size(), {}};
  }
  Error Break() override {
    std::lock_guard lock(mu);
    seen.emplace_back("BREAK");
    cv.notify_all();
    return {};
  }
  Error Close() override {
    std::lock_guard lock(mu);
    closed = true;
    cv.notify_all();
    return {};
  }
  std::vector<std::string> taken() {
    std::lock_guard lock(mu);
    return seen;
  }
  // What came once `count` events have, or after five seconds.
  std::vector<std::string> waitForEvents(std::size_t count) {
    std::unique_lock lock(mu);
    cv.wait_for(lock, std::chrono::seconds(5), [&] { return seen.size() >= count; });
    return seen;
  }
  void stall(bool on) {
    std::lock_guard lock(mu);
    stalled = on;
    cv.notify_all();
  }

private:
  std::mutex mu;
  std::condition_variable cv;
  bool stalled = false;
  bool closed = false;
  std::vector<std::string> seen;
};

}  // namespace skarvell::test
