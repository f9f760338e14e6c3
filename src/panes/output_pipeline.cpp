#include "panes/output_pipeline.hpp"

#include <atomic>
#include <iterator>
#include <utility>

#include "common/text.hpp"
#include "panes/terminal_filter.hpp"

namespace skarvell {

std::size_t utf8PieceLength(std::string_view text, std::size_t most) {
  if (text.size() <= most) return text.size();
  // A UTF-8 sequence has at most three continuation bytes after its lead.
  for (std::size_t back = 0; back <= 3 && back < most; ++back) {
    if ((static_cast<unsigned char>(text[most - back]) & 0xC0) != 0x80) return most - back;
  }
  return most;
}

std::size_t& outputQueue::countOf(const terminalTab* tab) {
  for (auto& [pane, count] : perPane)
    if (pane == tab) return count;
  return perPane.emplace_back(tab, 0).second;
}

void outputQueue::dropOldestOf(const std::shared_ptr<terminalTab>& tab,
                               std::deque<outputEvent>& into) {
  std::size_t dropped = 0;
  auto kept = events.begin();
  for (auto it = events.begin(); it != events.end(); ++it) {
    if (dropped < outputOverflowDrop && it->tab == tab) {
      into.push_back(std::move(*it));
      ++dropped;
    } else {
      if (kept != it) *kept = std::move(*it);
      ++kept;
    }
  }
  events.erase(kept, events.end());
  countOf(tab.get()) -= dropped;
}

bool outputQueue::append(const std::shared_ptr<terminalTab>& tab, std::string_view text,
                         outputOrigin origin) {
  if (!tab || text.empty() || tab->closed.load()) return false;
  std::deque<outputEvent> discarded;  // freed after the lock is released
  bool wasPending = false;
  {
    std::lock_guard lock(outputLock);
    while (!text.empty()) {
      const std::size_t piece = utf8PieceLength(text, outputBatchBytes);
      if (countOf(tab.get()) >= outputOverflowAt) {
        dropOldestOf(tab, discarded);
        events.push_back({tab, framed(throttleNotice), outputOrigin::program});
        ++countOf(tab.get());
      }
      events.push_back({tab, std::string(text.substr(0, piece)), origin});
      ++countOf(tab.get());
      text.remove_prefix(piece);
    }
    wasPending = outputPending;
    outputPending = true;
  }
  return !wasPending;
}

outputQueue::batch outputQueue::take() {
  batch out;
  std::lock_guard lock(outputLock);
  std::size_t taken = 0, bytes = 0;
  while (taken < events.size() && taken < outputBatchEvents && bytes < outputBatchBytes) {
    bytes += events[taken].text.size();
    ++taken;
  }
  out.events.reserve(taken);
  for (std::size_t i = 0; i < taken; ++i) {
    std::size_t& count = countOf(events[i].tab.get());
    if (--count == 0) std::erase_if(perPane, [](const auto& p) { return p.second == 0; });
    out.events.push_back(std::move(events[i]));
  }
  events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(taken));
  out.remaining = !events.empty();
  if (events.empty()) outputPending = false;
  return out;
}

std::size_t outputQueue::size() const {
  std::lock_guard lock(outputLock);
  return events.size();
}

bool outputQueue::pending() const {
  std::lock_guard lock(outputLock);
  return outputPending;
}

std::vector<std::string> outputQueue::texts() const {
  std::lock_guard lock(outputLock);
  std::vector<std::string> out;
  out.reserve(events.size());
  for (const auto& e : events) out.push_back(e.text);
  return out;
}

outputQueue& processOutput() {
  // Never destroyed: reader tasks may still queue while the program ends.
  static outputQueue* queue = new outputQueue;
  return *queue;
}

namespace {
std::atomic<outputWaker> waker{nullptr};
}

void setOutputWaker(outputWaker w) { waker.store(w); }

void wakeOutput() {
  if (auto w = waker.load()) w();
}

void queueOutput(const std::shared_ptr<terminalTab>& tab, std::string_view text,
                 outputOrigin origin) {
  if (processOutput().append(tab, text, origin)) wakeOutput();
}

bool flushOutputTo(outputQueue& queue, paneViewOps& ops) {
  outputQueue::batch b = queue.take();

  // Gather per pane, in the order of each pane's first event.
  std::vector<std::pair<terminalTab*, screenUpdate>> updates;
  for (const outputEvent& e : b.events) {
    terminalTab* tab = e.tab.get();
    if (tab->closed.load() || tab->view == nullptr) continue;
    screenUpdate* update = nullptr;
    for (auto& u : updates)
      if (u.first == tab) { update = &u.second; break; }
    if (update == nullptr) update = &updates.emplace_back(tab, screenUpdate{}).second;
    // The program's own lines start from plain text, whatever sequence a
    // peer left unfinished.
    if (e.origin == outputOrigin::program) tab->ansi = ansiPlain;
    sanitizedText clean = sanitizeTerminal(*tab, e.text);
    if (clean.clear) {
      update->clear = true;
      update->text.clear();
    }
    update->text += clean.text;
  }

  // Apply.
  for (auto& [tab, update] : updates) {
    if (update.clear) {
      tab->buf.clear();
      ops.setWholeText(tab->view, "");
    }
    if (update.text.empty()) continue;
    tab->buf += update.text;
    if (tab->buf.size() <= paneBufLimit) {
      ops.appendText(tab->view, update.text);
    } else {
      tab->buf = keepLastCodePoints(tab->buf, paneBufKeep);
      ops.setWholeText(tab->view, tab->buf);
    }
    if (isCurrentPane(tab)) ops.scrollToCaret(tab->view);
  }
  return b.remaining;
}

std::string keepLastCodePoints(std::string_view text, std::size_t count) {
  std::u32string cps = decodeUtf8(text);
  if (cps.size() <= count) return encodeUtf8(cps);
  return encodeUtf8(std::u32string_view(cps).substr(cps.size() - count));
}

}  // namespace skarvell
