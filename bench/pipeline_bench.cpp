// The pane output pipeline under load, with a real message loop and a real
// rich edit view: bytes per second from queueOutput on a worker thread to text
// in the view, and the longest time the loop spends in one flushOutput while a
// flood is queued.
#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "desktop/main_window.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/output_view_win.hpp"
#include "panes/terminal_tab.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace skarvell;

constexpr UINT writerDoneMessage = WM_APP + 40;

std::atomic<bool> writerDone{false};
double longestFlushMs = 0;
double totalFlushMs = 0;
long flushes = 0;

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == outputReadyMessage) {
    const auto start = Clock::now();
    flushOutput();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    longestFlushMs = std::max(longestFlushMs, ms);
    totalFlushMs += ms;
    ++flushes;
  }
  if (message == outputReadyMessage || message == writerDoneMessage) {
    if (writerDone.load() && processOutput().size() == 0) PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A screenful of typical terminal output: coloured prompts, text, line ends.
std::string sampleChunk(std::size_t size) {
  std::string out;
  int line = 0;
  while (out.size() < size) {
    out += "\x1b[32muser@host\x1b[0m:~$ ls -l /var/log/line" + std::to_string(line++) +
           "  -rw-r--r-- 1 root root  4096 Jan  1 00:00 syslog\r\n";
  }
  out.resize(size);
  return out;
}

struct runResult {
  double seconds = 0;
};

// Runs the loop while `write` feeds the pipeline from a worker thread.
template <class Writer>
runResult runLoop(HWND host, Writer write) {
  writerDone = false;
  longestFlushMs = totalFlushMs = 0;
  flushes = 0;
  const auto start = Clock::now();
  std::thread worker([&] {
    write();
    writerDone = true;
    PostMessageW(host, writerDoneMessage, 0, 0);
  });
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  worker.join();
  return {std::chrono::duration<double>(Clock::now() - start).count()};
}

}  // namespace

int main() {
  LoadLibraryW(L"Msftedit.dll");
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = hostProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"SkarvellPipelineBench";
  RegisterClassExW(&wc);
  HWND host = CreateWindowExW(0, wc.lpszClassName, L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1280,
                              800, nullptr, nullptr, wc.hInstance, nullptr);
  HWND view = CreateWindowExW(0, L"RICHEDIT50W", L"",
                              WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_READONLY | ES_AUTOVSCROLL |
                                  ES_MULTILINE,
                              0, 0, 1200, 700, host, nullptr, wc.hInstance, nullptr);
  if (!host || !view) {
    std::printf("pipeline_bench: no window (is a display set?)\n");
    return 0;
  }
  mainWindow = host;
  installOutputWindow(host);
  auto tab = makeTerminalTab(nullptr, "bench", "Telnet");
  tab->view = view;
  tabs.push_back(tab);
  currentTab = 0;

  // 1. Throughput: the writer keeps the queue below its overflow point, so
  //    every byte reaches the view.
  const std::string chunk = sampleChunk(4096);
  // Megabytes per run; the rich edit control sets the pace, so the default is
  // small enough for the test script (SKARVELL_PIPELINE_MB for more).
  wchar_t wanted[16] = {};
  GetEnvironmentVariableW(L"SKARVELL_PIPELINE_MB", wanted, 16);
  const std::size_t total = static_cast<std::size_t>(std::max(1, _wtoi(wanted))) << 20;
  const runResult paced = runLoop(host, [&] {
    for (std::size_t sent = 0; sent < total; sent += chunk.size()) {
      while (processOutput().size() > 1000) std::this_thread::sleep_for(std::chrono::microseconds(200));
      queueOutput(tab, chunk);
    }
  });
  std::printf("pipeline: %.3f MB/s from queueOutput on a worker to a rich edit view "
              "(%zu MB in %.2f s, %ld flushes)\n",
              static_cast<double>(total) / paced.seconds / 1e6, total >> 20, paced.seconds, flushes);

  // 2. Flood: the writer never waits; the queue overflows and is cut back.
  const runResult flood = runLoop(host, [&] {
    for (std::size_t sent = 0; sent < total; sent += chunk.size()) queueOutput(tab, chunk);
  });
  std::printf("pipeline: longest flushOutput %.2f ms during a flood (mean %.2f ms over %ld flushes, "
              "%zu MB offered in %.2f s)\n",
              longestFlushMs, flushes ? totalFlushMs / static_cast<double>(flushes) : 0.0, flushes,
              total >> 20, flood.seconds);

  // 3. The pipeline's own share: queue, batches, cleaning and gathering into
  //    views that take the text without a window.
  class nullViews final : public paneViewOps {
  public:
    void setWholeText(paneWindow, std::string_view) override {}
    void appendText(paneWindow, std::string_view) override {}
    void scrollToCaret(paneWindow) override {}
  } none;
  outputQueue queue;
  constexpr std::size_t coreTotal = 64u << 20;
  const auto coreStart = Clock::now();
  std::atomic<bool> produced{false};
  std::thread producer([&] {
    for (std::size_t sent = 0; sent < coreTotal; sent += chunk.size()) {
      while (queue.size() > 1000) std::this_thread::yield();
      queue.append(tab, chunk);
    }
    produced = true;
  });
  while (!produced.load() || queue.size() > 0) flushOutputTo(queue, none);
  producer.join();
  const double coreSeconds = std::chrono::duration<double>(Clock::now() - coreStart).count();
  std::printf("pipeline: %.0f MB/s through queue, batches, cleaning and gathering alone (no window)\n",
              static_cast<double>(coreTotal) / coreSeconds / 1e6);

  tabs.clear();
  DestroyWindow(host);
  return 0;
}

#else

int main() {
  std::printf("pipeline_bench: runs in the Windows build (needs the window system)\n");
  return 0;
}

#endif
