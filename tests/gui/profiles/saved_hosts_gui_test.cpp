// The saved-host column as a user meets it: the real program with a
// configuration folder of its own, driven through window messages only, and
// the hosts file it writes there. The file is read back with the program's
// own codec and compared as a list of profiles; its byte layout is the
// codec's business and is checked by the codec's tests.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gui_driver.hpp"
#include "profiles/profile_codec.hpp"
#include "support/host_process.hpp"
#include "support/script_server.hpp"

namespace skarvell {

// Readable profiles in failure messages.
static void PrintTo(const savedProfile& p, std::ostream* os) {
  *os << "{name \"" << p.Name << "\", " << p.Protocol << ", host \"" << p.Host << "\", port "
      << p.Port << ", user \"" << p.User << "\"}";
}

namespace gui {
namespace {

using Profiles = std::vector<savedProfile>;

using test::ScriptPeer;
using test::ScriptServer;

constexpr int protocolId = 101, hostId = 102, portId = 103, userId = 104, passwordId = 105,
              saveId = 107, listId = 108, deleteId = 109, searchId = 113, aliasId = 114;
constexpr int ssh = 0, telnet = 1, ftp = 2, serial = 3;

const std::string caption = "Skarvell - Network Terminal";

// A configuration folder for one test; removed afterwards.
class ConfigHome {
public:
  ConfigHome() : folder(test::makeHostTempDir("saved-hosts-appdata")) {}
  ~ConfigHome() { test::runHostShell("rm -rf '" + folder + "'"); }
  const std::string& dir() const { return folder; }
  std::string hostsFile() const { return folder + "/Skarvell/hosts.json"; }
  LaunchOptions options() const {
    LaunchOptions o;
    o.set.push_back({L"APPDATA", widenText(test::localPath(folder))});
    o.unset = {L"DRAVENLO_ASKPASS", L"DRAVENLO_PASSWORD"};
    return o;
  }

private:
  std::string folder;
};

struct HostEntry {
  int protocol;
  std::string host, port, user, alias;
};

class SavedHosts : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(start()); }
  void TearDown() override {
    if (program && program->mainWindow()) {
      EXPECT_FALSE(program->messageBoxOpen());
      EXPECT_EQ(program->close(), std::optional<DWORD>(0)) << "the program did not end cleanly";
    }
  }

  // Starts the program (again) on this test's configuration folder.
  bool start() {
    if (program && program->mainWindow()) {
      EXPECT_EQ(program->close(), std::optional<DWORD>(0));
    }
    program = std::make_unique<App>(home.options());
    return program->started() && program->waitForMainWindow() != nullptr;
  }

  // Sets the form as the user does: protocol first (its handling, one posted
  // message later, resets the port field), then the texts.
  void fill(const HostEntry& h) {
    static const char* const defaults[] = {"22", "23", "21", "9600"};
    ASSERT_TRUE(program->setText(portId, ""));
    ASSERT_TRUE(program->chooseComboItem(protocolId, h.protocol));
    ASSERT_TRUE(waitUntil([&] { return program->text(portId) == defaults[h.protocol]; }, 5s))
        << "the port field was not reset: " << program->text(portId);
    ASSERT_TRUE(program->setText(hostId, h.host));
    ASSERT_TRUE(program->setText(portId, h.port));
    ASSERT_TRUE(program->setText(userId, h.user));
    ASSERT_TRUE(program->setText(aliasId, h.alias));
  }

  // Fills the form, clicks Save Host and waits for one more row.
  void save(const HostEntry& h) {
    ASSERT_NO_FATAL_FAILURE(fill(h));
    const std::size_t before = rows().size();
    ASSERT_TRUE(program->click(saveId));
    ASSERT_TRUE(waitUntil([&] { return rows().size() == before + 1 || program->messageBoxOpen(); }))
        << "no new row for " << h.host;
    ASSERT_FALSE(program->messageBoxOpen()) << messageAfterClick(-1);
  }

  // Clicks a button (or, for -1, only waits) and returns the text of the
  // message box that opens, closing it.
  std::string messageAfterClick(int id) {
    if (id >= 0 && !program->click(id)) return "<click failed>";
    auto box = program->waitForMessageBox();
    if (!box) return "<no message box>";
    EXPECT_EQ(box->caption, caption);
    EXPECT_TRUE(program->pressOk(*box));
    return box->text;
  }

  std::vector<std::string> rows() const {
    HWND list = program->control(listId);
    std::vector<std::string> out;
    const LRESULT count = sendMessage(list, LB_GETCOUNT, 0, 0);
    // The program may rebuild the list between two messages, so a row is
    // read into a buffer far larger than any row of these tests rather than
    // one sized by an earlier LB_GETTEXTLEN (LB_GETTEXT takes no size).
    std::wstring text(4096, L'\0');
    for (LRESULT i = 0; i < count; ++i) {
      const LRESULT length = sendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
      if (length < 0 || length >= static_cast<LRESULT>(text.size())) break;
      const LRESULT got =
          sendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
      if (got < 0 || got >= static_cast<LRESULT>(text.size())) break;
      out.push_back(narrowText(std::wstring_view(text.data(), static_cast<std::size_t>(got))));
    }
    return out;
  }

  int selectedRow() const {
    return static_cast<int>(sendMessage(program->control(listId), LB_GETCURSEL, 0, 0));
  }

  // Types a search text; the edit reports the change and the list follows.
  void search(const std::string& text) {
    ASSERT_TRUE(program->setText(searchId, text));
    ASSERT_TRUE(program->sync());
  }

  // Selects a row as the list box does on a click: the selection, then the
  // notification to the main window (LBN_SELCHANGE or LBN_DBLCLK).
  void selectRow(int row, WORD code = LBN_SELCHANGE) {
    HWND list = program->control(listId);
    ASSERT_NE(sendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0), LB_ERR);
    ASSERT_TRUE(PostMessageW(program->mainWindow(), WM_COMMAND, MAKEWPARAM(listId, code),
                             reinterpret_cast<LPARAM>(list)));
    // Posted messages are handled in order: once this one is, so is the click.
    ASSERT_TRUE(PostMessageW(program->mainWindow(), WM_NULL, 0, 0));
  }

  std::string hostsFile() const { return test::readHostFile(home.hostsFile()); }

  // The profiles in the hosts file, or nothing when the file does not decode.
  std::optional<Profiles> savedProfiles() const {
    const DecodedProfiles file = decodeProfiles(hostsFile());
    if (!file.decoded) return std::nullopt;
    return file.list;
  }

  int protocolChoice() const {
    return static_cast<int>(sendMessage(program->control(protocolId), CB_GETCURSEL, 0, 0));
  }

  std::vector<HWND> paneViews() const {
    std::vector<HWND> found;
    for (HWND child : program->children()) {
      std::string name = className(child);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name == "richedit50w") found.push_back(child);  // Wine's name for the rich edit class
    }
    return found;
  }

  ConfigHome home;
  std::unique_ptr<App> program;
};

const HostEntry web{ssh, "10.0.0.5", "22", "admin", "web"};
const HostEntry router{telnet, "router.lan", "23", "SshKeeper", ""};
const HostEntry backup{ftp, "files.lan", "2121", "anna", "  Backup "};
const HostEntry git{ssh, "git.lan", "22", "git", ""};

// The same hosts as stored: the nickname trimmed, the protocol by name, the port a number.
const savedProfile webSaved{"web", "SSH", "10.0.0.5", 22, "admin"};
const savedProfile routerSaved{"", "Telnet", "router.lan", 23, "SshKeeper"};
const savedProfile backupSaved{"Backup", "FTP", "files.lan", 2121, "anna"};
const savedProfile gitSaved{"", "SSH", "git.lan", 22, "git"};

TEST_F(SavedHosts, SaveListsRowsWritesTheFileAndRefusesADuplicate) {
  EXPECT_EQ(messageAfterClick(saveId), "enter the host IP, DNS name or COM port");
  EXPECT_TRUE(rows().empty());

  ASSERT_NO_FATAL_FAILURE(save(web));
  ASSERT_NO_FATAL_FAILURE(save(router));
  EXPECT_EQ(rows(), (std::vector<std::string>{"SSH | web (10.0.0.5) admin",
                                               "Telnet | router.lan  SshKeeper"}));
  const Profiles written = {webSaved, routerSaved};
  EXPECT_EQ(savedProfiles(), written);

  // The same protocol, host, port and user under another nickname.
  ASSERT_NO_FATAL_FAILURE(fill({ssh, " 10.0.0.5 ", "22", "admin", "other"}));
  EXPECT_EQ(messageAfterClick(saveId), "This host profile is already saved.");
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_EQ(savedProfiles(), written);

  // Another user, or the host in other letter case, is another profile.
  ASSERT_NO_FATAL_FAILURE(save({ssh, "10.0.0.5", "22", "root", ""}));
  ASSERT_NO_FATAL_FAILURE(save({ssh, "WEB.lan", "22", "admin", ""}));
  ASSERT_NO_FATAL_FAILURE(save({ssh, "web.lan", "22", "admin", ""}));
  EXPECT_EQ(rows().size(), 5u);
  EXPECT_EQ(rows().back(), "SSH | web.lan  admin");
}

TEST_F(SavedHosts, FilterFindsByProtocolNameHostAndUserButNeverByPort) {
  for (const HostEntry& h : {web, router, backup, git}) ASSERT_NO_FATAL_FAILURE(save(h));
  const std::vector<std::string> all = {"SSH | web (10.0.0.5) admin", "Telnet | router.lan  SshKeeper",
                                        "FTP | Backup (files.lan) anna", "SSH | git.lan  git"};
  ASSERT_EQ(rows(), all);

  struct FilterCase {
    const char* text;
    std::vector<std::string> want;
  };
  const FilterCase cases[] = {
      {"ssh", {all[0], all[1], all[3]}},  // protocol, and a user with Ssh in it
      {"   ", all},                       // blanks only
      {"22", {}},                         // ports are not searched
      {" BACKUP ", {all[2]}},             // nickname, trimmed, any letter case
      {"(", all},                         // a separator of the search text
      {"files.", {all[2]}},               // host
      {"ftp", {all[2]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("filter '") + c.text + "'");
    ASSERT_NO_FATAL_FAILURE(search(c.text));
    EXPECT_EQ(rows(), c.want);
  }

  // A host saved while a filter stands is listed only if it matches.
  ASSERT_NO_FATAL_FAILURE(search("ftp"));
  ASSERT_NO_FATAL_FAILURE(fill({telnet, "10.1.1.1", "23", "", "core"}));
  ASSERT_TRUE(program->click(saveId));
  ASSERT_TRUE(waitUntil([&] { return savedProfiles().value_or(Profiles{}).size() == 5u; }));
  EXPECT_EQ(savedProfiles().value_or(Profiles{}).back(),
            (savedProfile{"core", "Telnet", "10.1.1.1", 23, ""}));
  ASSERT_TRUE(program->sync());
  EXPECT_EQ(rows(), std::vector<std::string>{all[2]});
  ASSERT_NO_FATAL_FAILURE(search(""));
  EXPECT_EQ(rows().back(), "Telnet | core (10.1.1.1) ");
}

TEST_F(SavedHosts, DeleteRemovesTheProfileTheFilteredRowShows) {
  EXPECT_EQ(messageAfterClick(deleteId), "Select a saved host first.");
  for (const HostEntry& h : {web, router, backup, git}) ASSERT_NO_FATAL_FAILURE(save(h));

  // Typing in the search edit clears the selection.
  ASSERT_NO_FATAL_FAILURE(selectRow(1));
  ASSERT_TRUE(program->sync());
  ASSERT_NO_FATAL_FAILURE(search("lan"));
  EXPECT_EQ(selectedRow(), LB_ERR);
  EXPECT_EQ(messageAfterClick(deleteId), "Select a saved host first.");
  EXPECT_EQ(rows().size(), 3u);

  // Row 1 of the filtered list is the third profile (files.lan), not the second.
  ASSERT_EQ(rows()[1], "FTP | Backup (files.lan) anna");
  ASSERT_NO_FATAL_FAILURE(selectRow(1));
  ASSERT_TRUE(program->click(deleteId));
  ASSERT_TRUE(waitUntil([&] { return rows().size() == 2u || program->messageBoxOpen(); }));
  ASSERT_FALSE(program->messageBoxOpen()) << messageAfterClick(-1);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Telnet | router.lan  SshKeeper", "SSH | git.lan  git"}));
  EXPECT_EQ(selectedRow(), LB_ERR);
  EXPECT_EQ(savedProfiles(), (Profiles{webSaved, routerSaved, gitSaved}));
  ASSERT_NO_FATAL_FAILURE(search(""));
  EXPECT_EQ(rows(), (std::vector<std::string>{"SSH | web (10.0.0.5) admin",
                                               "Telnet | router.lan  SshKeeper",
                                               "SSH | git.lan  git"}));

  // Deleting every host leaves an empty list in the file.
  for (int i = 0; i < 3; ++i) {
    ASSERT_NO_FATAL_FAILURE(selectRow(0));
    ASSERT_TRUE(program->click(deleteId));
    ASSERT_TRUE(waitUntil([&] { return rows().size() == static_cast<std::size_t>(2 - i); }));
  }
  EXPECT_TRUE(waitUntil([&] { return savedProfiles() == Profiles{}; }, 5s)) << hostsFile();
}

TEST_F(SavedHosts, SelectingASavedFtpHostFillsTheFormAndKeepsItsPort) {
  ASSERT_NO_FATAL_FAILURE(save(backup));
  // A different form, on Serial with other.lan remembered, a password typed.
  ASSERT_NO_FATAL_FAILURE(fill({telnet, "other.lan", "23", "", ""}));
  ASSERT_NO_FATAL_FAILURE(fill({serial, "COM7", "115200", "someone", "x"}));
  ASSERT_TRUE(program->setText(passwordId, "secret"));

  ASSERT_NO_FATAL_FAILURE(selectRow(0));
  ASSERT_TRUE(waitUntil([&] { return program->text(hostId) == "files.lan"; }, 5s));
  // Anything the selection posted has been handled by now.
  ASSERT_TRUE(program->sync());
  EXPECT_EQ(protocolChoice(), ftp);
  EXPECT_EQ(program->text(portId), "2121");
  EXPECT_EQ(program->text(userId), "anna");
  EXPECT_EQ(program->text(aliasId), "Backup");
  EXPECT_EQ(program->text(passwordId), "");

  // The form now remembers files.lan as its network host: a COM port typed
  // into the host field of a network protocol gives way to it...
  ASSERT_TRUE(program->setText(hostId, "COM9"));
  ASSERT_TRUE(program->chooseComboItem(protocolId, telnet));
  ASSERT_TRUE(waitUntil([&] { return program->text(portId) == "23"; }, 5s));
  EXPECT_EQ(program->text(hostId), "files.lan");

  // ...and FTP as its protocol: a change to Serial parks the host and shows
  // the COM port.
  ASSERT_NO_FATAL_FAILURE(selectRow(0));
  ASSERT_TRUE(waitUntil([&] { return program->text(portId) == "2121"; }, 5s));
  ASSERT_TRUE(program->chooseComboItem(protocolId, serial));
  ASSERT_TRUE(waitUntil([&] { return program->text(portId) == "9600"; }, 5s));
  EXPECT_EQ(program->text(hostId), "COM3");
}

TEST_F(SavedHosts, DoubleClickOpensAPaneWithAnEmptyPassword) {
  ScriptServer server([](ScriptPeer& peer) {
    peer.send("saved-host-greeting\r\n");
    peer.waitClosed(60s);
  });
  ASSERT_NO_FATAL_FAILURE(save({telnet, "127.0.0.1", std::to_string(server.port()), "", "loop"}));
  ASSERT_NO_FATAL_FAILURE(fill({ssh, "elsewhere", "22", "", ""}));
  ASSERT_TRUE(program->setText(passwordId, "secret"));

  ASSERT_NO_FATAL_FAILURE(selectRow(0, LBN_DBLCLK));
  ASSERT_TRUE(waitUntil([&] { return paneViews().size() == 1 || program->messageBoxOpen(); }))
      << "no pane opened";
  ASSERT_FALSE(program->messageBoxOpen()) << messageAfterClick(-1);
  EXPECT_EQ(program->text(passwordId), "");
  EXPECT_EQ(program->text(hostId), "127.0.0.1");
  EXPECT_TRUE(waitUntil([&] {
    return windowText(paneViews()[0]).find("saved-host-greeting") != std::string::npos;
  })) << windowText(paneViews()[0]);
  EXPECT_EQ(server.accepted(), 1);
  // Ends the program while the server still waits for the connection to close.
  EXPECT_EQ(program->close(), std::optional<DWORD>(0));
  program.reset();
}

TEST_F(SavedHosts, AFailedSaveIsReportedAndTheListKeepsTheProfile) {
  // A file stands where the program's folder belongs.
  ASSERT_TRUE(test::writeHostFile(home.dir() + "/Skarvell", "not a folder"));
  ASSERT_NO_FATAL_FAILURE(fill(web));
  const std::string message = messageAfterClick(saveId);
  EXPECT_EQ(message.rfind("Unable to save host profiles: ", 0), 0u) << message;
  EXPECT_GT(message.size(), std::string("Unable to save host profiles: ").size()) << message;
  EXPECT_EQ(rows(), std::vector<std::string>{"SSH | web (10.0.0.5) admin"});

  // A delete that cannot be written takes the row away all the same.
  ASSERT_NO_FATAL_FAILURE(selectRow(0));
  const std::string again = messageAfterClick(deleteId);
  EXPECT_EQ(again.rfind("Unable to save host profiles: ", 0), 0u) << again;
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(test::readHostFile(home.dir() + "/Skarvell"), "not a folder");
}

// Another program holds hosts.json open without sharing while this one
// starts, and lets it go later: Save Host must not replace the file the
// list was never read from.
TEST_F(SavedHosts, AFileThatCouldNotBeReadAtStartIsNeverReplaced) {
  const std::string kept = encodeProfiles({savedProfile{"", "SSH", "kept.lan", 22, ""}});
  ASSERT_TRUE(test::runHostShell("mkdir -p '" + home.dir() + "/Skarvell'"));
  ASSERT_TRUE(test::writeHostFile(home.hostsFile(), kept));
  HANDLE lock = CreateFileW(widenText(test::localPath(home.hostsFile())).c_str(), GENERIC_READ, 0,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  const bool started = start();
  CloseHandle(lock);
  ASSERT_TRUE(started);
  EXPECT_TRUE(rows().empty());

  ASSERT_NO_FATAL_FAILURE(fill(web));
  const std::string message = messageAfterClick(saveId);
  EXPECT_EQ(message.rfind("Unable to save host profiles: ", 0), 0u) << message;
  EXPECT_EQ(rows(), std::vector<std::string>{"SSH | web (10.0.0.5) admin"});
  EXPECT_EQ(hostsFile(), kept);  // not a byte changed

  // The next start reads it.
  ASSERT_TRUE(start());
  EXPECT_EQ(rows(), std::vector<std::string>{"SSH | kept.lan  "});
}

TEST_F(SavedHosts, SavedHostsAreReadAgainAtTheNextStart) {
  for (const HostEntry& h : {web, router, backup}) ASSERT_NO_FATAL_FAILURE(save(h));
  ASSERT_NO_FATAL_FAILURE(selectRow(1));
  ASSERT_TRUE(program->click(deleteId));
  ASSERT_TRUE(waitUntil([&] { return rows().size() == 2u; }));

  EXPECT_EQ(savedProfiles(), (Profiles{webSaved, backupSaved}));
  ASSERT_TRUE(start());
  EXPECT_EQ(rows(), (std::vector<std::string>{"SSH | web (10.0.0.5) admin",
                                               "FTP | Backup (files.lan) anna"}));
  // And they fill the form as before.
  ASSERT_NO_FATAL_FAILURE(selectRow(1));
  ASSERT_TRUE(waitUntil([&] { return program->text(hostId) == "files.lan"; }, 5s));
  EXPECT_EQ(program->text(portId), "2121");
}

}  // namespace
}  // namespace gui
}  // namespace skarvell
