#pragma once
// Shared steps of the pane GUI tests: a program in a folder of its own, a
// connection form filled and CONNECT clicked, pane views and their text.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/pane_menu_win.hpp"
#include "gui_driver.hpp"

namespace skarvell::gui {

inline constexpr int protocolIndexSsh = 0, protocolIndexTelnet = 1, protocolIndexFtp = 2,
                     protocolIndexSerial = 3;

LaunchOptions isolatedProgram();

// Holds Ctrl (and Shift) down in the program's input state while `body` runs
// (a posted or sent WM_KEYDOWN then sees them through GetKeyState).
void withModifiers(App& program, bool shift, const std::function<void()>& body);

// Runs a pane header menu item for the pane at `pane`: the WM_COMMAND the
// menu itself sends, handled before this returns.
void paneMenuCommand(App& program, PaneCommand command, int pane);

// The character cell of a pane view's font as the view draws it, in pixels:
// the distance between characters of one line and between the starts of two
// lines (EM_POSFROMCHAR), the width over the longest line (an advance may
// hold a fraction of a pixel). Zero where the view holds too little text.
struct ViewCell {
  double width = 0, height = 0;
};
ViewCell measuredViewCell(HWND view);

// The size a pane was told, from the SSH client stand-in's "SIZE=CxR" line;
// {0, 0} when the text holds none.
struct ToldSize {
  int columns = 0, rows = 0;
};
ToldSize toldSize(const std::string& paneText);

class PaneRig {
public:
  explicit PaneRig(LaunchOptions options = isolatedProgram());
  ~PaneRig();
  App& program() { return *programApp; }
  bool ready() const { return isReady; }

  // Fills the form and clicks CONNECT; true once a new pane view exists.
  bool connect(int protocolIndex, const std::string& host, const std::string& port,
               const std::string& user = "", const std::string& password = "");
  std::vector<HWND> views() const;
  HWND view(std::size_t index) const;
  std::vector<HWND> headers() const;  // pane header buttons, in pane order
  std::string paneText(std::size_t index) const;
  // Waits until the pane's text contains `needle`.
  bool waitForText(std::size_t index, const std::string& needle,
                   std::chrono::milliseconds limit = 20s) const;
  // Waits for the stand-in client's first whole "SIZE=" line (it writes its
  // lines one at a time, so the one before may show first) and reads it.
  ToldSize waitForToldSize(std::size_t index) const;
  // Types text into a pane view as WM_CHAR messages (CR for Enter).
  void type(std::size_t index, const std::string& text);
  int selectedTab() const;
  // The text of the message box a failed connect() met, if any.
  const std::string& lastMessage() const { return lastMessageText; }

private:
  std::unique_ptr<App> programApp;
  bool isReady = false;
  std::string lastMessageText;
};

}  // namespace skarvell::gui
