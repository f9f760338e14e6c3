#pragma once
// Steps many pane GUI tests take the same way: a Telnet pane opened to a
// loopback peer and its first words awaited, a popup menu opened and closed
// as the keyboard does it, the clipboard set, and the count of a text's
// repeats in a pane.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>

#include "pane_gui_rig.hpp"

namespace skarvell::gui {

inline const std::string telnetConnected = "[Telnet] Connected (unencrypted).";
inline const std::string telnetDisconnected = "[Telnet] Disconnected.";
// What a pane says when its input queue refuses what was typed or pasted.
inline const std::string inputQueueFull = "[Input queue full; remote terminal is not reading]";

// Opens a Telnet pane to the peer at 127.0.0.1:`port` and waits until its
// view shows `shown`; the failure says what the program or the pane said.
inline ::testing::AssertionResult openTelnetPane(PaneRig& rig, int port, const std::string& shown,
                                                 std::chrono::milliseconds limit = 20s) {
  if (!rig.ready()) return ::testing::AssertionFailure() << "the program did not start";
  if (!rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(port)))
    return ::testing::AssertionFailure() << "connect: " << rig.lastMessage();
  const std::size_t pane = rig.views().size() - 1;
  if (!rig.waitForText(pane, shown, limit))
    return ::testing::AssertionFailure() << "\"" << shown << "\" not shown in: " << rig.paneText(pane);
  return ::testing::AssertionSuccess();
}

// Asks `target` for the context menu of `window` as the menu key does (at
// -1, -1), and waits for the popup menu; null when none opened in time.
inline HWND openContextMenu(App& program, HWND target, HWND window) {
  PostMessageW(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(-1, -1));
  HWND menu = nullptr;
  waitUntil([&] { return (menu = program.visibleWindow(L"#32768")) != nullptr; }, 10s);
  return menu;
}

// Closes a popup menu with Escape; true once no popup menu shows.
inline bool closePopupMenu(App& program, HWND menu) {
  PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 1);
  return waitUntil([&] { return program.visibleWindow(L"#32768") == nullptr; }, 10s);
}

inline void setClipboard(const std::wstring& text) {
  // Wine's X11 side may hold the clipboard a moment after it changed.
  ASSERT_TRUE(waitUntil([] { return OpenClipboard(nullptr) != 0; }, 10s));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  ASSERT_NE(block, nullptr);
  std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

// How many times `needle` stands in `text`, none overlapping.
inline std::size_t occurrences(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

}  // namespace skarvell::gui
