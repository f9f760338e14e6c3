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
    std::lock_guard lock(mu_);
    all_.append(text);
    parts_.emplace_back(text);
    cv_.notify_all();
  }

  // Waits until the collected text contains needle.
  bool waitFor(std::string_view needle,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return all_.find(needle) != std::string::npos; });
  }

  std::string text() const {
    std::lock_guard lock(mu_);
    return all_;
  }

  std::vector<std::string> parts() const {
    std::lock_guard lock(mu_);
    return parts_;
  }

  bool contains(std::string_view needle) const { return text().find(needle) != std::string::npos; }

private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::string all_;
  std::vector<std::string> parts_;
};

}  // namespace skarvell::test
