#pragma once
// Collects the texts an engine emits, from any thread, for tests to wait on.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace skarvell::test {

class TextCollector {
public:
  void operator()(std::string_view text) {
    std::lock_guard lock(mu);
    all.append(text);
    partList.emplace_back(text);
    cv.notify_all();
  }

  // Waits until the collected text contains needle.
  bool waitFor(std::string_view needle,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, limit, [&] { return all.find(needle) != std::string::npos; });
  }

  std::string text() const {
    std::lock_guard lock(mu);
    return all;
  }

  std::vector<std::string> parts() const {
    std::lock_guard lock(mu);
    return partList;
  }

  bool contains(std::string_view needle) const { return text().find(needle) != std::string::npos; }

private:
  mutable std::mutex mu;
  std::condition_variable cv;
  std::string all;
  std::vector<std::string> partList;
};

}  // namespace skarvell::test
