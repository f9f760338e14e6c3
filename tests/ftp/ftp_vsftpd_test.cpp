// An FTP pane's engine against a real vsftpd on loopback: login, browsing,
// folder and file management, downloads (default folder, explicit paths, a
// file of tens of megabytes compared byte for byte), uploads, quit, a refused
// password, and the fall-back to PASV when EPSV is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ftp/ftp_session.hpp"
#include "ftp/support/ftp_pane.hpp"
#include "ftp/support/local_folder.hpp"
#include "ftp/support/pasv_proxy.hpp"
#include "ftp/support/vsftpd.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace skarvell {
namespace {

using namespace std::chrono_literals;
using test::FtpPane;
using test::LocalFolder;
using Names = std::vector<std::string>;

const std::string& prompt = test::ftpPrompt;
using test::ftpTo;
constexpr long bigSize = 40'000'000;

#ifdef _WIN32
constexpr char sep = '\\';
#else
constexpr char sep = '/';
#endif

// Points the user's home folder (the profile folder on Windows) at path.
void setHomeFolder(const std::string& path) {
#ifdef _WIN32
  const std::wstring wide(path.begin(), path.end());
  SetEnvironmentVariableW(L"USERPROFILE", wide.c_str());
#else
  setenv("HOME", path.c_str(), 1);
#endif
}

bool sameHostFiles(const std::string& a, const std::string& b) {
  LocalFolder scratch;
  test::runHostShell("cmp -s " + a + " " + b + " && echo same > " + scratch.host + "/result", 60s);
  return scratch.read("result") == "same\n";
}

class Vsftpd : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok()) << server.why();
    const std::string root = server.root();
    ASSERT_TRUE(test::runHostShell("umask 022 && cd " + root + " && mkdir -p pub empty && head -c " +
                                       std::to_string(bigSize) + " /dev/urandom > pub/big.bin",
                                   60s));
    ASSERT_TRUE(test::writeHostFile(root + "/hello.txt", "hello\n"));
    ASSERT_TRUE(test::writeHostFile(root + "/pub/notes.txt", "some notes\n"));
    // vsftpd serves anonymous users only files that everybody may read.
    ASSERT_TRUE(test::runHostShell("chmod 644 " + root + "/hello.txt " + root + "/pub/notes.txt"));
  }

  std::string connected(FtpPane& pane, int port = 0) {
    return pane.connect(ftpTo(port ? port : server.port()));
  }

  test::Vsftpd server;
};

TEST_F(Vsftpd, BrowseAndManageFiles) {
  LocalFolder local;
  ASSERT_TRUE(local.write("report.txt", "quarterly figures\r\n"));
  FtpPane pane;
  ASSERT_EQ(connected(pane), FtpPane::connectedText);

  EXPECT_EQ(pane.run("pwd"), "257 \"/\" is the current directory\r\n" + prompt);
  // Typed input of an FTP pane reaches the session's command FIFO, not the
  // control connection: the line runs as a command and says nothing back.
  const std::size_t typedFrom = pane.text->size();
  EXPECT_FALSE(pane.engine->send("pwd"));
  EXPECT_EQ(pane.text->waitFrom(typedFrom, prompt, 10s),
            "257 \"/\" is the current directory\r\n" + prompt);
  EXPECT_EQ(pane.run("ls empty"), prompt);
  const std::string listing = pane.run("LS");
  for (const char* name : {" empty\r\n", " hello.txt\r\n", " pub\r\n", " upload\r\n"})
    EXPECT_NE(listing.find(name), std::string::npos) << name << " in " << listing;
  EXPECT_EQ(listing.substr(listing.size() - 4 - prompt.size()), "\r\n\r\n" + prompt);
  EXPECT_EQ(pane.run("dir pub").find(" notes.txt\r\n") != std::string::npos, true);

  EXPECT_EQ(pane.run("cd pub"), "250 Directory successfully changed.\r\n" + prompt);
  EXPECT_EQ(pane.run("pwd"), "257 \"/pub\" is the current directory\r\n" + prompt);
  EXPECT_EQ(pane.run("cd"), "250 Directory successfully changed.\r\n" + prompt);
  EXPECT_EQ(pane.run("pwd"), "257 \"/\" is the current directory\r\n" + prompt);
  EXPECT_EQ(pane.run("cd nowhere"),
            "Error: CWD (FTP 550): 550 Failed to change directory.\r\n" + prompt);

  EXPECT_EQ(pane.run("cd upload"), "250 Directory successfully changed.\r\n" + prompt);
  EXPECT_EQ(pane.run("mkdir new dir"), "257 \"/upload/new dir\" created\r\n" + prompt);
  EXPECT_EQ(test::runHostShell("test -d '" + server.uploadDir() + "/new dir'"), true);
  EXPECT_EQ(local.names(), (Names{"report.txt"}));
  EXPECT_EQ(pane.run("rmdir new dir"), "250 Remove directory operation successful.\r\n" + prompt);

  EXPECT_EQ(pane.run("put " + local.path("report.txt")), "Uploaded report.txt (19 bytes)\r\n" + prompt);
  EXPECT_EQ(pane.run("put " + local.path("report.txt") + " second.txt ignored"),
            "Uploaded second.txt (19 bytes)\r\n" + prompt);
  EXPECT_EQ(test::readHostFile(server.uploadDir() + "/report.txt"), "quarterly figures\r\n");
  EXPECT_EQ(pane.run("put " + local.path("missing.txt")).rfind("Error: open ", 0), 0u);

  EXPECT_EQ(pane.run("rename report.txt moved.txt"), "250 Rename successful.\r\n" + prompt);
  EXPECT_EQ(pane.run("rename nothing.txt x.txt"),
            "Error: RNFR (FTP 550): 550 RNFR command failed.\r\n" + prompt);
  EXPECT_EQ(pane.run("delete moved.txt"), "250 Delete operation successful.\r\n" + prompt);
  EXPECT_EQ(pane.run("rm second.txt"), "250 Delete operation successful.\r\n" + prompt);
  EXPECT_EQ(pane.run("delete second.txt"),
            "Error: DELE (FTP 550): 550 Delete operation failed.\r\n" + prompt);
  EXPECT_EQ(pane.run("ls"), prompt);  // the upload folder is empty again

  EXPECT_EQ(pane.run("quit"), "FTP disconnected.\r\n");
  EXPECT_EQ(pane.run("pwd"), "\r\n[FTP] Not connected.\r\n");
  EXPECT_EQ(attachedFtpClient(*pane.engine), nullptr);
}

TEST_F(Vsftpd, DownloadsToTheDefaultFolderAndToGivenPaths) {
  LocalFolder home;
  setHomeFolder(home.path(""));
  const std::string homePath = test::localPath(home.host);
  FtpPane pane;
  ASSERT_EQ(connected(pane), FtpPane::connectedText);

  // Without a Downloads folder a file goes to the home folder itself.
  EXPECT_EQ(pane.run("get hello.txt"),
            "Saved " + homePath + sep + "hello.txt (6 bytes)\r\n" + prompt);
  EXPECT_EQ(home.read("hello.txt"), "hello\n");

  ASSERT_TRUE(test::runHostShell("mkdir " + home.host + "/Downloads"));
  EXPECT_EQ(pane.run("get /pub/big.bin", 180s),
            "Saved " + homePath + sep + "Downloads" + sep + "big.bin (" + std::to_string(bigSize) +
                " bytes)\r\n" + prompt);
  EXPECT_TRUE(sameHostFiles(server.root() + "/pub/big.bin", home.host + "/Downloads/big.bin"));

  // A missing file leaves the file already there under that name untouched.
  ASSERT_TRUE(home.write("Downloads/notes.txt", "my own notes"));
  EXPECT_EQ(pane.run("get notes.txt"),
            "Error: RETR (FTP 550): 550 Failed to open file.\r\n" + prompt);
  EXPECT_EQ(home.read("Downloads/notes.txt"), "my own notes");
  EXPECT_EQ(home.names("Downloads"), (Names{"big.bin", "notes.txt"}));
  // A successful one replaces it.
  EXPECT_EQ(pane.run("get pub/notes.txt").rfind("Saved ", 0), 0u);
  EXPECT_EQ(home.read("Downloads/notes.txt"), "some notes\n");

  // Several words after the remote path form one local path, relative to the working folder.
  LocalFolder work;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(work.path(""));
  EXPECT_EQ(pane.run("get pub/notes.txt my   copy.txt"), "Saved my copy.txt (11 bytes)\r\n" + prompt);
  std::filesystem::current_path(previous);
  EXPECT_EQ(work.read("my copy.txt"), "some notes\n");
  EXPECT_EQ(work.names(), (Names{"my copy.txt"}));
}

TEST_F(Vsftpd, RefusedPasswordEndsTheLogin) {
  FtpPane pane;
  EXPECT_EQ(pane.connect(ftpTo(server.port(), "anonymous", test::Vsftpd::bannedPassword)),
            "\r\n[FTP] Login failed: PASS (FTP 530): 530 Login incorrect.\r\n");
  EXPECT_EQ(attachedFtpClient(*pane.engine), nullptr);
  EXPECT_EQ(pane.run("pwd"), "\r\n[FTP] Not connected.\r\n");
}

// EPSV refused by a proxy in front of the server, and PASV replies that
// announce 127.0.0.2, where nothing listens: the data still flows, to the peer.
TEST_F(Vsftpd, ClassicPassiveWhenExtendedIsRefused) {
  LocalFolder local;
  ASSERT_TRUE(local.write("up.txt", "uploaded through PASV"));
  test::PasvProxy proxy(server.port());
  {
    FtpPane pane;
    ASSERT_EQ(connected(pane, proxy.port()), FtpPane::connectedText);
    EXPECT_NE(pane.run("ls pub").find(" notes.txt\r\n"), std::string::npos);
    EXPECT_EQ(pane.run("get pub/notes.txt " + local.path("notes.txt")),
              "Saved " + local.path("notes.txt") + " (11 bytes)\r\n" + prompt);
    EXPECT_EQ(pane.run("put " + local.path("up.txt") + " upload/up.txt"),
              "Uploaded upload/up.txt (21 bytes)\r\n" + prompt);
    EXPECT_EQ(pane.run("quit"), "FTP disconnected.\r\n");
  }
  EXPECT_EQ(local.read("notes.txt"), "some notes\n");
  EXPECT_EQ(test::readHostFile(server.uploadDir() + "/up.txt"), "uploaded through PASV");
  const auto commands = proxy.commands();
  const std::vector<std::string> expected = {"USER anonymous", "PASS anonymous@example.com",
                                             "TYPE I",         "EPSV",
                                             "PASV",           "LIST pub",
                                             "EPSV",           "PASV",
                                             "RETR pub/notes.txt", "EPSV",
                                             "PASV",           "STOR upload/up.txt"};
  EXPECT_EQ(commands, expected);
}

}  // namespace
}  // namespace skarvell
