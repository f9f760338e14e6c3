// Pastes in the real program: the question before many lines (Yes and No),
// a slow serial device that drops what comes while it is busy, a full input
// queue, and pastes far larger than the clipboard cut.
#include <gtest/gtest.h>

#include <windows.h>

#include <future>
#include <string>
#include <thread>

#include "desktop/paste_status_win.hpp"
#include "desktop/view_menu_win.hpp"
#include "pane_gui_steps.hpp"
#include "serial_pane_rig.hpp"
#include "support/script_server.hpp"

namespace skarvell::gui {
namespace {

using test::ScriptPeer;
using test::ScriptServer;

// Ctrl+V as a keyboard gives it: the character the program's message loop
// makes of the key goes ahead of the key's release (a posted release would
// come first, and let the character through as a key).
void pressCtrlV(App& program, HWND view) {
  withModifiers(program, false, [&] {
    PostMessageW(view, WM_KEYDOWN, 'V', 1);
    program.sync();
    program.sync();
    PostMessageW(view, WM_KEYUP, 'V', 0xC0000001);
  });
}

// What the peer gets up to `end` (nothing follows it), read in blocks: the
// script peer's own reading goes a byte at a time, too slow for megabytes.
std::string receiveThrough(ScriptPeer& peer, const std::string& end, std::chrono::seconds limit) {
  std::string got;
  for (const auto until = std::chrono::steady_clock::now() + limit;
       std::chrono::steady_clock::now() < until &&
       (got.size() < end.size() || got.compare(got.size() - end.size(), end.size(), end) != 0);)
    got += peer.recvFor(100ms);
  return got;
}

// Yes or No in a message box, as its button sends it.
bool answer(const MessageBox& box, int button) {
  if (!PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(box.window, button))))
    return false;
  return waitUntil([&] { return !IsWindow(box.window); }, 10s);
}

// The paste status line's text; empty while none shows.
std::string pasteStatus(App& program) {
  HWND status = program.control(pasteStatusId);
  return status != nullptr && IsWindowVisible(status) ? windowText(status) : std::string();
}

std::wstring numberedLines(int count, const wchar_t* end) {
  std::wstring text;
  for (int n = 1; n <= count; ++n) text += L"line " + std::to_wstring(100 + n) + L" set" + end;
  return text;
}

std::string numberedLinesAsTaken(int from, int to) {
  std::string text;
  for (int n = from; n <= to; ++n) text += "line " + std::to_string(100 + n) + " set\n";
  return text;
}

// A console that reads a line, works on it for a quarter of a second, drops
// whatever came meanwhile and answers with its prompt; it records the lines
// it took, one a line.
const char slowDevice[] = R"(
use strict; use POSIX qw(tcflush TCIFLUSH);
open(my $d, '+<', $ARGV[0]) or die; binmode $d;
open(my $log, '>>', $ARGV[1]) or die; binmode $log; $log->autoflush(1);
syswrite($d, "ready\r\n# ");
my $line = '';
while (sysread($d, my $c, 1)) {
  if ($c ne "\r") { $line .= $c; next; }
  print $log "$line\n"; $line = '';
  select(undef, undef, undef, 0.25);
  tcflush(fileno($d), TCIFLUSH);
  syswrite($d, "ok\r\n# ");
}
)";

TEST(Paste, ASlowSerialDeviceGetsEveryLineAndEscapeStops) {
  SerialPaneRig serial(slowDevice);
  ASSERT_TRUE(serial.ready());
  auto& [line, mode, rig] = serial;
  App& program = rig.program();
  ASSERT_TRUE(rig.connect(protocolIndexSerial, line.port(), "9600")) << rig.lastMessage();
  ASSERT_TRUE(rig.waitForText(0, "ready")) << rig.paneText(0);
  HWND view = rig.view(0);

  // Escape stops what is left, and is not sent.
  setClipboard(numberedLines(40, L"\r\n"));
  pressCtrlV(program, view);
  auto box = program.waitForMessageBox();
  ASSERT_TRUE(box);
  ASSERT_TRUE(answer(*box, IDYES));
  ASSERT_TRUE(waitUntil([&] { return pasteStatus(program) == "[Pasting: line 3 of 40, Escape stops]"; }, 20s))
      << pasteStatus(program);
  program.postChar(view, 0x1B);
  EXPECT_TRUE(waitUntil([&] { return pasteStatus(program).empty(); }, 3s)) << pasteStatus(program);
  std::this_thread::sleep_for(1500ms);
  const std::string stopped = line.farReceived();
  EXPECT_EQ(stopped.rfind(numberedLinesAsTaken(1, 3), 0), 0u) << stopped;
  EXPECT_LE(stopped.size(), numberedLinesAsTaken(1, 4).size()) << stopped;
  const auto answers = [&] { return occurrences(rig.paneText(0), "# ok"); };
  const std::size_t answered = answers();
  rig.type(0, "after\r");
  EXPECT_TRUE(line.waitFarReceived(stopped + "after\n")) << line.farReceived();
  // The next paste finds the device ready again.
  EXPECT_TRUE(waitUntil([&] { return answers() > answered; }, 10s));

  // The whole paste, a line at a time, the status following it.
  setClipboard(numberedLines(40, L"\n"));
  pressCtrlV(program, view);
  box = program.waitForMessageBox();
  ASSERT_TRUE(box);
  ASSERT_TRUE(answer(*box, IDYES));
  EXPECT_TRUE(waitUntil([&] { return pasteStatus(program) == "[Pasting: line 12 of 40, Escape stops]"; }, 30s))
      << pasteStatus(program);
  EXPECT_TRUE(line.waitFarReceived(stopped + "after\n" + numberedLinesAsTaken(1, 40), 60s)) << line.farReceived();
  EXPECT_TRUE(waitUntil([&] { return pasteStatus(program).empty(); }, 5s)) << pasteStatus(program);
  EXPECT_EQ(program.close(), std::optional<DWORD>(0));
}

// Many lines to a pane that did not ask for bracketed paste: the box shows
// the count and the first lines; No sends nothing, Yes (from the view's own
// menu) all of it, cleaned.
TEST(Paste, ManyLinesAreAskedAbout) {
  std::promise<std::string> firstTyped, pasted;
  ScriptServer server([&](ScriptPeer& peer) {
    peer.send("ready\r\n");
    firstTyped.set_value(peer.recvUntil("one\r", 30s));
    pasted.set_value(peer.recvUntil("END\r", 30s));
  });
  PaneRig rig;
  ASSERT_TRUE(openTelnetPane(rig, server.port(), "ready"));
  App& program = rig.program();
  HWND view = rig.view(0);

  setClipboard(L"show run\r\n\x1b[31mconf t\u009b\nexit\r\n" + numberedLines(7, L"\n"));
  pressCtrlV(program, view);
  auto box = program.waitForMessageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, "Paste");
  EXPECT_EQ(box->text,
            "Paste 10 lines to this pane?\n\nshow run\n[31mconf t\nexit\nline 101 set\nline 102 set\n(and 5 more)");
  ASSERT_TRUE(answer(*box, IDNO));
  rig.type(0, "one\r");
  auto typed = firstTyped.get_future();
  ASSERT_EQ(typed.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(typed.get(), "one\r");  // nothing of the paste came before

  // The view has a menu of its own (Escape closes it); its Paste item asks the same.
  HWND menu = openContextMenu(program, view, view);
  EXPECT_NE(menu, nullptr);
  if (menu != nullptr) {
    EXPECT_TRUE(closePopupMenu(program, menu));
  }
  sendMessage(view, WM_COMMAND, viewMenuPasteId, 0);
  box = program.waitForMessageBox();
  ASSERT_TRUE(box);
  ASSERT_TRUE(answer(*box, IDYES));
  rig.type(0, "END\r");
  auto sent = pasted.get_future();
  ASSERT_EQ(sent.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(sent.get(), "show run\r[31mconf t\rexit\r" +
                            [] {
                              std::string s;
                              for (int n = 101; n <= 107; ++n) s += "line " + std::to_string(n) + " set\r";
                              return s;
                            }() + "END\r");
}

// A peer that asked for bracketed paste gets many lines without a question,
// between the brackets, and a pasted end bracket loses its ESC.
TEST(Paste, BracketedPasteGoesOutWholeBetweenItsBrackets) {
  std::promise<std::string> pasted;
  ScriptServer server([&](ScriptPeer& peer) {
    peer.send("\x1b[?2004hready\r\n");
    pasted.set_value(peer.recvUntil("END\r", 30s));
  });
  PaneRig rig;
  ASSERT_TRUE(openTelnetPane(rig, server.port(), "ready"));
  App& program = rig.program();
  setClipboard(L"echo one\r\n\x1b[201~echo two\n\x1b[200~\x03" L"echo three");
  pressCtrlV(program, rig.view(0));
  EXPECT_FALSE(program.messageBoxOpen());
  rig.type(0, "END\r");
  auto sent = pasted.get_future();
  ASSERT_EQ(sent.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(sent.get(), "\x1b[200~echo one\r[201~echo two\r[200~echo three\x1b[201~END\r");
}

// A peer that stopped reading: the queue fills with pastes of one line
// until one is refused; a paste of many lines then is refused whole, with
// the notice, and none of it reaches the peer once it reads again.
TEST(Paste, AFullQueueRefusesThePasteWhole) {
  std::promise<void> release;
  std::promise<std::string> afterRelease;
  auto released = release.get_future().share();
  ScriptServer server([&, released](ScriptPeer& peer) {
    peer.send("stall\r\n");
    released.wait_for(240s);
    afterRelease.set_value(receiveThrough(peer, "END\r", 60s));
  });
  // Released however the test ends, before the server waits for its script.
  struct ReleaseOnExit {
    std::promise<void>& promise;
    bool done = false;
    void now() {
      if (!done) promise.set_value();
      done = true;
    }
    ~ReleaseOnExit() { now(); }
  } releaseOnExit{release};
  PaneRig rig;
  ASSERT_TRUE(openTelnetPane(rig, server.port(), "stall"));
  App& program = rig.program();
  HWND view = rig.view(0);
  setClipboard(std::wstring(65536, L'x'));
  const auto giveUp = std::chrono::steady_clock::now() + 150s;
  for (int round = 0; round < 4000 && std::chrono::steady_clock::now() < giveUp &&
                      rig.paneText(0).find(inputQueueFull) == std::string::npos;
       ++round)
    pressCtrlV(program, view);
  ASSERT_TRUE(rig.waitForText(0, inputQueueFull, 5s));
  ASSERT_TRUE(program.sync());
  const auto refused = [&] { return occurrences(rig.paneText(0), inputQueueFull); };
  const std::size_t before = refused();

  setClipboard(L"MARK-1\nMARK-2\nMARK-3\n");
  pressCtrlV(program, view);
  auto box = program.waitForMessageBox();
  ASSERT_TRUE(box);
  ASSERT_TRUE(answer(*box, IDYES));
  EXPECT_TRUE(waitUntil([&] { return refused() == before + 1; }, 10s)) << refused() << " " << before;

  releaseOnExit.now();
  auto rest = afterRelease.get_future();
  // Once the queue has room again, the end mark goes through.
  for (int tries = 0; tries < 60 && rest.wait_for(1s) != std::future_status::ready; ++tries) rig.type(0, "END\r");
  ASSERT_EQ(rest.wait_for(20s), std::future_status::ready);
  const std::string received = rest.get();
  EXPECT_EQ(received.find("MARK"), std::string::npos);
  EXPECT_GE(received.size(), 65536u);
}

// Pastes far beyond the clipboard cut: 10 MB of lines (asked about, then
// the first 250000 units of it sent), and a line of 1 MB (not asked about,
// cut the same); the window answers throughout.
TEST(Paste, HugePastesAreCutAndNothingHangs) {
  std::promise<std::string> many, one;
  ScriptServer server([&](ScriptPeer& peer) {
    peer.send("ready\r\n");
    many.set_value(receiveThrough(peer, "END\r", 60s));
    one.set_value(receiveThrough(peer, "END\r", 60s));
  });
  PaneRig rig;
  ASSERT_TRUE(openTelnetPane(rig, server.port(), "ready"));
  App& program = rig.program();
  HWND view = rig.view(0);

  const std::wstring line = L"0123456789abcdefghijklmnopqrstuvwxyz01234\r\n";  // 44 units
  std::wstring huge;
  while (huge.size() < 10'000'000) huge += line;
  const auto mark = std::chrono::steady_clock::now();
  setClipboard(huge);
  std::printf("setting 10 MB on the clipboard: %lld ms\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mark).count()));
  const auto pasted = std::chrono::steady_clock::now();
  pressCtrlV(program, view);
  auto box = program.waitForMessageBox(30s);
  ASSERT_TRUE(box);
  const std::size_t wholeLines = 250000 / line.size();  // and a piece of one more
  EXPECT_EQ(box->text.rfind("Paste " + std::to_string(wholeLines + 1) + " lines to this pane?", 0), 0u) << box->text;
  EXPECT_LT(box->text.size(), 1000u);
  ASSERT_TRUE(answer(*box, IDYES));
  EXPECT_TRUE(program.sync());
  rig.type(0, "END\r");
  std::string expected;
  for (std::size_t i = 0; i < wholeLines; ++i) expected += "0123456789abcdefghijklmnopqrstuvwxyz01234\r";
  expected += std::string("0123456789abcdefghijklmnopqrstuvwxyz01234").substr(0, 250000 % line.size());
  auto sentMany = many.get_future();
  ASSERT_EQ(sentMany.wait_for(60s), std::future_status::ready);
  const std::string gotMany = sentMany.get();
  EXPECT_TRUE(gotMany == expected + "END\r") << gotMany.size() << " bytes, " << expected.size() + 4 << " expected";
  std::printf("the 10 MB paste: %lld ms to the last byte\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pasted).count()));

  setClipboard(std::wstring(1'000'000, L'y'));
  pressCtrlV(program, view);
  EXPECT_TRUE(program.sync());
  EXPECT_FALSE(program.messageBoxOpen());
  rig.type(0, "END\r");
  auto sentOne = one.get_future();
  ASSERT_EQ(sentOne.wait_for(60s), std::future_status::ready);
  const std::string gotOne = sentOne.get();
  EXPECT_TRUE(gotOne == std::string(250000, 'y') + "END\r")
      << gotOne.size() << " bytes, first not y at " << gotOne.find_first_not_of('y') << ": "
      << gotOne.substr(gotOne.find_first_not_of('y'), 40);
  EXPECT_EQ(program.close(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace skarvell::gui
