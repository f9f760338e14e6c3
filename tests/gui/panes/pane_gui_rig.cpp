#include "pane_gui_rig.hpp"

#include <windows.h>
#include <commctrl.h>

#include <cctype>

#include "support/host_process.hpp"

namespace skarvell::gui {

launchOptions isolatedProgram() {
  launchOptions options;
  const std::string home = skarvell::test::makeHostTempDir("pane-gui-appdata");
  options.set.push_back({L"APPDATA", widenText(skarvell::test::localPath(home))});
  options.unset = {L"DRAVENLO_ASKPASS", L"DRAVENLO_PASSWORD"};
  return options;
}

paneRig::paneRig(launchOptions options) : program_(std::make_unique<app>(std::move(options))) {
  ready_ = program_->started() && program_->waitForMainWindow() != nullptr;
}

paneRig::~paneRig() = default;

bool paneRig::connect(int protocolIndex, const std::string& host, const std::string& port,
                      const std::string& user, const std::string& password) {
  const std::size_t before = views().size();
  // The choice is handled one posted message later; it resets the port field.
  static const char* const defaults[] = {"22", "23", "21", "9600"};
  program_->setText(103, "");
  if (!program_->chooseComboItem(101, protocolIndex)) return false;
  if (!waitUntil([&] { return program_->text(103) == defaults[protocolIndex & 3]; }, 5s)) {
    lastMessage_ = "the port field did not reset (\"" + program_->text(103) + "\")";
    return false;
  }
  program_->setText(102, host);
  program_->setText(103, port);
  program_->setText(104, user);
  program_->setText(105, password);
  if (!program_->click(106)) return false;
  waitUntil([&] { return views().size() > before || program_->messageBoxOpen(); }, 10s);
  if (program_->messageBoxOpen()) {
    if (auto box = program_->waitForMessageBox(1s)) {
      lastMessage_ = box->text;
      program_->pressOk(*box);
    }
    return false;
  }
  if (views().size() <= before) {
    lastMessage_ = "no new pane view appeared; children:";
    for (HWND child : program_->children())
      lastMessage_ += " " + className(child) + "#" + std::to_string(GetDlgCtrlID(child));
  }
  return views().size() > before;
}

std::vector<HWND> paneRig::views() const {
  // Class names compare without regard to case (Wine reports "RichEdit50W").
  std::vector<HWND> found;
  for (HWND child : program_->children()) {
    std::string name = className(child);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "richedit50w") found.push_back(child);
  }
  return found;
}

HWND paneRig::view(std::size_t index) const {
  const auto all = views();
  return index < all.size() ? all[index] : nullptr;
}

std::vector<HWND> paneRig::headers() const {
  std::vector<HWND> found;
  for (HWND child : program_->children()) {
    const int id = GetDlgCtrlID(child);
    if (id >= 410 && id < 430 && className(child) == "Button") found.push_back(child);
  }
  return found;
}

std::string paneRig::paneText(std::size_t index) const { return windowText(view(index)); }

bool paneRig::waitForText(std::size_t index, const std::string& needle,
                          std::chrono::milliseconds limit) const {
  return waitUntil([&] { return paneText(index).find(needle) != std::string::npos; }, limit);
}

void paneRig::type(std::size_t index, const std::string& text) {
  const std::wstring units = widenText(text);
  for (wchar_t c : units) program_->postChar(view(index), c);
  program_->sync();
}

int paneRig::selectedTab() const {
  return static_cast<int>(sendMessage(program_->control(112), TCM_GETCURSEL, 0, 0));
}

}  // namespace skarvell::gui
