#pragma once
// A pane on a real busybox ash over a real telnetd, for the GUI tests of
// what a pane shows, and the small steps they share: a key pressed in a
// view, where a view puts a character.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "pane_gui_rig.hpp"
#include "support/host_process.hpp"
#include "support/telnetd.hpp"

namespace skarvell::gui {

inline const std::string prompt = "ash$ ";

inline bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Whether a pane's text ends with `before` and the shell's prompt, waiting
// for a command: the cursor's blank after the prompt is a cell of its own
// (none while the shell hides the cursor).
inline bool atPrompt(const std::string& text, const std::string& before = "") {
  return endsWith(text, before + prompt + " ") || endsWith(text, before + prompt);
}

// Where a view puts its character `index` (EM_POSFROMCHAR), in client pixels.
inline POINT charPosition(HWND view, std::size_t index) {
  const LRESULT packed = sendMessage(view, EM_POSFROMCHAR, static_cast<WPARAM>(index), 0);
  return POINT{static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))};
}

// A key as the keyboard posts it to the view: down, then up. The program's
// message loop makes its character (WM_CHAR), if it has one, as it does for
// a real key. A key the view takes on its way down owns the characters
// until its release, so the release matters.
inline void press(App& program, HWND view, UINT key) {
  PostMessageW(view, WM_KEYDOWN, key, 1);
  PostMessageW(view, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
  program.sync();
}

// A pane on a real busybox ash with its line editing, over a real telnetd,
// in a folder of the test's own: the prompt is "ash$ ", and nothing of the
// machine's shell set-up is read.
class AshPane : public ::testing::Test {
protected:
  void SetUp() override {
    folder = test::makeHostTempDir("terminal-gui");
    const std::string login = folder + "/login.sh";
    ASSERT_TRUE(test::writeHostFile(folder + "/.ashrc", ""));
    ASSERT_TRUE(test::writeHostFile(login, "#!/bin/sh\ncd " + folder + " || exit 1\n" +
                                               "exec env -i HOME=" + folder + " ENV=" + folder +
                                               "/.ashrc TERM=xterm PS1='" + prompt +
                                               "' PATH=/usr/bin:/bin busybox ash -i\n"));
    ASSERT_TRUE(test::runHostShell("chmod 755 " + login));
    server = std::make_unique<test::Telnetd>(login);
    ASSERT_TRUE(server->ok()) << server->why();
    rig = std::make_unique<PaneRig>();
    ASSERT_TRUE(rig->ready());
    ASSERT_TRUE(rig->program().resizeClient(1280, 800));
    ASSERT_TRUE(rig->connect(protocolIndexTelnet, "127.0.0.1", std::to_string(server->port())))
        << rig->lastMessage();
    ASSERT_TRUE(waitUntil([&] { return atPrompt(text()); }, 20s)) << text();
  }

  void TearDown() override {
    if (rig) rig->program().close();
    if (!folder.empty()) test::runHostShell("rm -rf " + folder);
  }

  std::string text() const { return rig->paneText(0); }
  HWND view() const { return rig->view(0); }
  App& program() { return rig->program(); }

  // Types a command line and Enter; true once `output` shows and the prompt
  // is back after it.
  bool run(const std::string& command, const std::string& output, std::chrono::milliseconds limit = 20s) {
    rig->type(0, command + "\r");
    return waitUntil(
        [&] {
          const std::string now = text();
          const std::size_t at = now.rfind(output);
          return at != std::string::npos && atPrompt(now) && now.size() > at + output.size();
        },
        limit);
  }

  // `stty size` as the shell sees its terminal: {columns, rows}, {0, 0} when
  // no answer came.
  ToldSize sttySize() {
    const std::string tag = "size-" + std::to_string(++sizeQueries);
    if (!run("echo " + tag + " $(stty size)", "\r\n" + tag + " ")) return {};
    const std::string now = text();
    const std::size_t at = now.rfind("\r\n" + tag + " ");
    char* end = nullptr;
    const long rows = std::strtol(now.c_str() + at + tag.size() + 3, &end, 10);
    return {static_cast<int>(std::strtol(end, nullptr, 10)), static_cast<int>(rows)};
  }

  std::string folder;
  std::unique_ptr<test::Telnetd> server;
  std::unique_ptr<PaneRig> rig;
  int sizeQueries = 0;
};

}  // namespace skarvell::gui
