#include "panes/paste_pacing.hpp"

#include <algorithm>

namespace skarvell {
namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
}  // namespace

void PeerBytes::poke() {
  {
    std::lock_guard lock(mu);
    ++bytes;
  }
  cv.notify_all();
}

void PeerBytes::wake() {
  {
    std::lock_guard lock(mu);
    ++wakes;
  }
  cv.notify_all();
}

std::uint64_t PeerBytes::count() const {
  std::lock_guard lock(mu);
  return bytes;
}

std::uint64_t PeerBytes::waitPast(std::uint64_t seen, milliseconds limit, const std::function<bool()>& stop) {
  const auto until = Clock::now() + limit;
  std::unique_lock lock(mu);
  const std::uint64_t wakesBefore = wakes;
  for (;;) {
    if (bytes > seen || wakes != wakesBefore) return bytes;
    const auto now = Clock::now();
    if (now >= until) return bytes;
    // Looked at outside the lock: it may read other locks' state.
    lock.unlock();
    const bool stopped = stop && stop();
    lock.lock();
    if (stopped) return bytes;
    cv.wait_until(lock, std::min(until, now + stopLook));
  }
}

bool PasteState::stop() {
  if (!pending()) return false;
  stopUpTo.store(queued.load());
  peer.wake();
  return true;
}

std::string pasteStatusText(std::size_t line, std::size_t lines) {
  return "[Pasting: line " + std::to_string(line) + " of " + std::to_string(lines) + ", Escape stops]";
}

PaceEnd sendPaced(const std::vector<std::string>& pieces, const std::function<bool(std::string_view)>& send,
                  PeerBytes& peer, const std::function<bool()>& stop,
                  const std::function<void(std::size_t)>& progress, const PaceTimes& times) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (stop()) return PaceEnd::stopped;
    if (progress) progress(i + 1);
    std::uint64_t seen = peer.count();
    if (!send(pieces[i])) return PaceEnd::failed;
    // The device's first byte after the line, within the bound; after the
    // last line too, so that keys typed meanwhile find it ready.
    const std::uint64_t first = peer.waitPast(seen, times.noAnswer, stop);
    if (first == seen) continue;
    // Then its answer, until it has been quiet for a moment.
    const auto answerEnd = Clock::now() + times.longestAnswer;
    seen = first;
    while (!stop()) {
      const auto left = std::chrono::duration_cast<milliseconds>(answerEnd - Clock::now());
      if (left <= milliseconds::zero()) break;
      const std::uint64_t now = peer.waitPast(seen, std::min(times.quiet, left), stop);
      if (now == seen) break;
      seen = now;
    }
  }
  return PaceEnd::sent;
}

}  // namespace skarvell
