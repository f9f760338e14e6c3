// The FTP client against scripted servers: the replies, stalls, resets and
// odd passive answers that a real server will not produce on demand.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <thread>

#include "ftp/ftp_client.hpp"
#include "ftp/support/fake_ftp.hpp"
#include "ftp/support/local_folder.hpp"
#include "support/host_process.hpp"
#include "support/loopback.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;
using test::CommandLog;
using test::FtpScript;
using test::LocalFolder;
using test::ScriptPeer;
using test::ScriptServer;
using Clock = std::chrono::steady_clock;
using Commands = std::vector<std::string>;

// Limits short enough that a fault shows as a failure, not as a long wait.
FtpLimits testLimits() {
  FtpLimits l;
  l.connect = 5s;
  l.reply = 10s;
  l.write = 5s;
  l.copy = 30s;
  return l;
}

std::shared_ptr<ftpClient> dialOrFail(const ScriptServer& server, FtpLimits limits = testLimits()) {
  auto dialed = ftpDial("127.0.0.1", server.port(), limits);
  EXPECT_FALSE(dialed.err) << dialed.err.text();
  return dialed.value;
}

TEST(FtpDial, GreetingDecidesAndRefusalsCloseTheConnection) {
  struct Case {
    std::string greeting;
    std::string error;  // empty: dial succeeds
  };
  const Case cases[] = {
      {"220- Welcome\r\nno code on this line\r\n220 Ready\r\n", ""},
      {"120 Service ready in 5 minutes\r\n", "server refused connection"},
      {"421 Too many users\r\n", "server refused connection"},
      {"\r\n", "bad FTP response"},
      {"", "EOF"},  // closed before any greeting
  };
  for (const Case& c : cases) {
    std::atomic<bool> closedByClient{false};
    {
      ScriptServer server([&](ScriptPeer& p) {
        if (c.greeting.empty()) return;  // the script's end closes the connection
        p.send(c.greeting);
        closedByClient = p.waitClosed(5s);
      });
      auto dialed = ftpDial("127.0.0.1", server.port(), testLimits());
      EXPECT_EQ(dialed.err.text(), c.error) << c.greeting;
      if (!c.error.empty()) {
        EXPECT_EQ(dialed.value, nullptr);
      } else {
        ASSERT_NE(dialed.value, nullptr);
        EXPECT_EQ(dialed.value->lastCode, 220);
        dialed.value->close();
      }
    }
    if (!c.greeting.empty()) {
      EXPECT_TRUE(closedByClient) << c.greeting;
    }
  }
}

TEST(FtpDial, ClosedPortGivesTheConnectionError) {
  const int port = test::freeLoopbackPort();
  auto dialed = ftpDial("127.0.0.1", port, testLimits());
  EXPECT_EQ(dialed.value, nullptr);
  EXPECT_EQ(dialed.err.text().rfind("dial tcp 127.0.0.1:" + std::to_string(port) + ": ", 0), 0u)
      << dialed.err.text();
}

TEST(FtpCommand, LineBreaksNeverReachTheWire) {
  CommandLog log;
  LocalFolder folder;
  {
    ScriptServer server([&](ScriptPeer& p) {
      FtpScript s(p, &log);
      s.say("220 ready");
      s.answerAll("200 fine");
    });
    auto client = dialOrFail(server);
    ASSERT_TRUE(client);
    for (const char* bad : {"CWD a\r\nDELE b", "x\ny", "NOOP\r", "\n"})
      EXPECT_EQ(client->command(bad, {200}).err.text(), "invalid FTP command") << bad;
    EXPECT_EQ(client->download("a\r\nDELE b", folder.path("f")).err.text(), "invalid remote path");
    EXPECT_EQ(client->download("a\nb", folder.path("f")).err.text(), "invalid remote path");
    folder.write("up", "data");
    EXPECT_EQ(client->upload(folder.path("up"), "x\rDELE y").err.text(), "invalid remote path");
    EXPECT_EQ(folder.names(), Commands{"up"});  // no local file was touched
    // Other control characters, NUL included, pass.
    const auto sent = client->command(std::string("SITE a\0b", 8), {200});
    EXPECT_EQ(sent.value, "200 fine");
    client->close();
  }
  EXPECT_EQ(log.all(), Commands{std::string("SITE a\0b", 8)});
}

TEST(FtpCommand, UnexpectedCodeNamesTheVerbOnly) {
  ScriptServer server([&](ScriptPeer& p) {
    FtpScript s(p);
    s.say("220 ready");
    s.next();
    s.say("550 No such directory");
    s.next();
    s.say("530-Login incorrect.\r\n530 Try again.");
    s.next();
    s.say("202 Already");
    s.answerAll();
  });
  auto client = dialOrFail(server);
  ASSERT_TRUE(client);
  auto cwd = client->command("CWD /secret place", {250});
  EXPECT_EQ(cwd.err.text(), "CWD (FTP 550): 550 No such directory");
  EXPECT_EQ(client->lastCode, 550);
  auto pass = client->command("PASS hunter2", {230, 202});
  EXPECT_EQ(pass.err.text(), "PASS (FTP 530): 530-Login incorrect.\r\n530 Try again.");
  auto any = client->command("ACCT x", {});
  EXPECT_FALSE(any.err);
  EXPECT_EQ(any.value, "202 Already");
  client->close();
}

// A reply that does not come whole within the deadline fails the command,
// and the connection is given up: the rest of that reply, or a late one,
// would otherwise be read as the reply to the next command.
TEST(FtpCommand, StalledReplyEndsAtTheReplyDeadline) {
  for (const bool trickled : {false, true}) {
    std::atomic<bool> stop{false};
    ScriptServer server([&](ScriptPeer& p) {
      FtpScript s(p);
      s.say("220 ready");
      s.next();
      if (trickled) {  // answered one line at a time, never closed
        s.say("211-status");
        for (int i = 0; i < 100 && !stop; ++i) {
          std::this_thread::sleep_for(50ms);
          s.say(" still going");
        }
      } else {  // answered too late
        std::this_thread::sleep_for(800ms);
        s.say("200 late");
      }
      s.answerAll("200 wrong");
    });
    FtpLimits limits = testLimits();
    limits.reply = 400ms;
    auto client = dialOrFail(server, limits);
    ASSERT_TRUE(client);

    // The deadline covers the whole reply, not each line of it.
    const auto start = Clock::now();
    auto stalled = client->command(trickled ? "STAT" : "NOOP", {200, 211});
    EXPECT_TRUE(stalled.err.isTimeout()) << stalled.err.text();
    EXPECT_EQ(stalled.err.text(), "i/o timeout; control connection closed");
    EXPECT_LT(Clock::now() - start, 3s);
    std::this_thread::sleep_for(600ms);
    auto next = client->command("NOOP", {200});
    EXPECT_TRUE(next.err) << next.value;
    stop = true;
    client->close();
  }
}

TEST(FtpCommand, CloseFromAnotherTaskEndsAWaitingCommand) {
  ScriptServer server([&](ScriptPeer& p) {
    FtpScript s(p);
    s.say("220 ready");
    s.next();
    p.waitClosed(20s);  // never answers
  });
  auto client = dialOrFail(server, FtpLimits{});  // the full 35-second reply limit
  ASSERT_TRUE(client);
  std::thread closer([&] {
    std::this_thread::sleep_for(200ms);
    client->close();
  });
  const auto start = Clock::now();
  auto r = client->command("NOOP", {200});
  closer.join();
  EXPECT_TRUE(r.err) << r.value;
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_TRUE(client->command("NOOP", {200}).err);  // and every later operation fails
}

TEST(FtpCommand, ServerThatClosesGivesErrorsNotHangs) {
  ScriptServer server([&](ScriptPeer& p) {
    FtpScript s(p);
    s.say("220 ready");
    s.next();
    s.raw("200 half a rep");  // and gone
  });
  auto client = dialOrFail(server);
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->command("NOOP", {200}).err.isEof());
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(client->command("NOOP", {200}).err);
  EXPECT_TRUE(client->transferText("LIST ").err);
  client->close();
}

// The answers to EPSV that lead to PASV, and PASV answers that announce an
// address other than the server's: the data always goes to the control peer.
TEST(FtpPassive, ExtendedFirstThenClassicAlwaysToThePeer) {
  struct Case {
    std::string epsv;  // "PORT" stands for the data listener's port
    bool classic;
    std::string pasvFormat;  // with "HI" and "LO" for the port bytes
  };
  const Case cases[] = {
      {"229 Entering Extended Passive Mode (|||PORT|)", false, ""},
      {"229 Entering Extended Passive Mode (|||0|)", true, "227 Entering Passive Mode (127,0,0,2,HI,LO)"},
      {"229 Entering Extended Passive Mode (|||x|)", true, "227 Entering Passive Mode (127, 0, 0, 2, HI, LO)"},
      {"229 Entering Extended Passive Mode (|||70000|)", true, "227 =127,0,0,2,HI,LO (127,0,0,2,HI,LO)"},
      {"500 EPSV not understood", true, "227 Entering Passive Mode (127,0,0,1,HI,LO)"},
  };
  for (const Case& c : cases) {
    CommandLog log;
    {
      ScriptServer server([&](ScriptPeer& p) {
        FtpScript s(p, &log);
        s.say("220 ready");
        test::DataListener data;  // on 127.0.0.1 only
        const std::string port = std::to_string(data.port());
        s.next();
        std::string epsv = c.epsv;
        if (epsv.find("PORT") != std::string::npos) epsv.replace(epsv.find("PORT"), 4, port);
        s.say(epsv);
        if (c.classic) {
          s.next();
          std::string pasv = c.pasvFormat;
          for (std::size_t at; (at = pasv.find("HI")) != std::string::npos;)
            pasv.replace(at, 2, std::to_string(data.port() / 256));
          for (std::size_t at; (at = pasv.find("LO")) != std::string::npos;)
            pasv.replace(at, 2, std::to_string(data.port() % 256));
          s.say(pasv);
        }
        auto conn = data.accept(5s);
        if (!conn) return;
        s.next();
        s.say("150 Here comes the listing");
        conn->send("a.txt\r\nb.txt\r\n");
        conn->close();
        s.say("226 Done");
        s.answerAll();
      });
      auto client = dialOrFail(server);
      ASSERT_TRUE(client);
      auto listing = client->transferText("LIST ");
      EXPECT_FALSE(listing.err) << c.epsv << ": " << listing.err.text();
      EXPECT_EQ(listing.value, "a.txt\r\nb.txt\r\n") << c.epsv;
      client->close();
    }
    const Commands expected = c.classic ? Commands{"EPSV", "PASV", "LIST "} : Commands{"EPSV", "LIST "};
    EXPECT_EQ(log.all(), expected) << c.epsv;
  }
}

TEST(FtpPassive, FailuresLeaveTheControlConnectionInStep) {
  struct Case {
    std::string epsv;
    std::string pasv;  // empty: PASV must not be sent
    std::string error;
  };
  const int deadPort = test::freeLoopbackPort();
  const Case cases[] = {
      {"502 no", "227 Entering Passive Mode (127,0,0,1,256,1)", "invalid passive IP"},
      {"502 no", "227 Entering Passive Mode (127,0,0,1,4)", "invalid passive response"},
      {"502 no", "227 Entering Passive Mode 127,0,0,1,4,1", "invalid passive address"},
      {"502 no", "425 Cannot open data connection", "PASV (FTP 425): 425 Cannot open data connection"},
      // A good extended reply whose port cannot be reached: no PASV is tried.
      {"229 Entering Extended Passive Mode (|||" + std::to_string(deadPort) + "|)", "",
       "dial tcp 127.0.0.1:" + std::to_string(deadPort) + ": "},
  };
  for (const Case& c : cases) {
    CommandLog log;
    {
      ScriptServer server([&](ScriptPeer& p) {
        FtpScript s(p, &log);
        s.say("220 ready");
        s.next();
        s.say(c.epsv);
        if (!c.pasv.empty()) {
          s.next();
          s.say(c.pasv);
        }
        s.answerAll("200 own reply");
      });
      auto client = dialOrFail(server);
      ASSERT_TRUE(client);
      auto listing = client->transferText("LIST ");
      EXPECT_EQ(listing.err.text().substr(0, c.error.size()), c.error) << listing.err.text();
      EXPECT_EQ(client->command("NOOP", {200}).value, "200 own reply");
      client->close();
    }
    const Commands expected =
        c.pasv.empty() ? Commands{"EPSV", "NOOP"} : Commands{"EPSV", "PASV", "NOOP"};
    EXPECT_EQ(log.all(), expected) << c.epsv << " / " << c.pasv;
  }
}

// A scripted RETR: EPSV, the transfer command, then what serve does with the
// data connection and the control connection; afterwards NOOPs are answered.
using RetrServe = std::function<void(FtpScript&, ScriptPeer& data)>;

void retrServer(ScriptPeer& p, CommandLog& log, const RetrServe& serve) {
  FtpScript s(p, &log);
  s.say("220 ready");
  s.next();
  auto data = s.epsvData();
  if (!data) return;
  s.next();
  serve(s, *data);
  s.answerAll("200 NOOP ok");
}

using Files = std::map<std::string, std::string>;  // name -> content

// How a download ends.
enum class Ends {
  saved,         // without an error
  withError,     // with exactly the error text of the case
  withAnyError,  // with some error; its text depends on the platform
  withTimeout,   // with an i/o time-out
};

struct DownloadCase {
  const char* name;
  RetrServe serve;      // what the server does after RETR
  Files before;         // the local folder beforehand
  Ends ends;
  std::string error;    // for Ends::withError
  std::int64_t bytes;   // the count the download reports
  bool bytesAtMost;     // bytes is an upper bound only
  Files after;          // the local folder afterwards: nothing more, nothing less
  std::string remote = "file.bin";
  std::string local = "file.bin";
  std::chrono::milliseconds copyLimit = testLimits().copy;
};

void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

// Binary content of a few hundred kilobytes, NUL and 0xff bytes included.
const std::string binaryContent = [] {
  std::string content;
  for (int i = 0; i < 5000; ++i) content += "line " + std::to_string(i) + std::string("\r\n\0\xff", 4);
  return content;
}();

const DownloadCase downloadCases[] = {
    {"RefusedRetrLeavesNoFile",
     [](FtpScript& s, ScriptPeer&) { s.say("550 Failed to open file."); },
     {}, Ends::withError, "RETR (FTP 550): 550 Failed to open file.", 0, false, {},
     "missing.txt", "missing.txt"},
    {"IncompleteTransferKeepsTheOldFile",
     [](FtpScript& s, ScriptPeer& data) {
       s.say("150 Opening BINARY mode data connection");
       data.send("partial data");
       data.close();
       s.say("451 Local error in processing");
     },
     // No temporary file is left beside the old one.
     {{"notes.txt", "old content"}}, Ends::withError, "FTP transfer not completed", 12, false,
     {{"notes.txt", "old content"}}, "notes.txt", "notes.txt"},
    {"CompleteTransferReplacesTheOldFile",
     [](FtpScript& s, ScriptPeer& data) {
       s.say("125 Data connection already open");
       data.send(binaryContent);
       data.close();
       s.say("250 Done");
     },
     {{"notes.txt", "old content that is longer than nothing"}}, Ends::saved, "",
     static_cast<std::int64_t>(binaryContent.size()), false, {{"notes.txt", binaryContent}},
     "dir/notes.txt", "notes.txt"},
    // The reset is a read error natively; Wine may report it as the end of
    // the data, and then the 426 fails the transfer.
    {"CutDataConnectionKeepsTheControlConnectionInStep",
     [](FtpScript& s, ScriptPeer& data) {
       s.say("150 Opening BINARY mode data connection");
       data.send(std::string(64 * 1024, 'z'));
       std::this_thread::sleep_for(100ms);
       test::resetConnection(data);
       s.say("426 Connection closed; transfer aborted.");
     },
     {}, Ends::withAnyError, "", 64 * 1024, true, {}, "big.bin", "big.bin"},
    {"StalledDataEndsAtTheCopyDeadline",
     [](FtpScript& s, ScriptPeer& data) {
       s.say("150 Opening BINARY mode data connection");
       data.send("some");
       data.waitClosed(10s);  // the client gives up
       s.say("426 Transfer aborted.");
     },
     {}, Ends::withTimeout, "", 4, false, {}, "slow.bin", "slow.bin", 400ms},
};

// Every download, whichever way it ends, leaves either the whole new file or
// the folder as it was, and consumes the transfer's final reply so that the
// next command reads its own.
class FtpDownload : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(FtpDownload, EndsAsScripted) {
  const DownloadCase& c = GetParam();
  CommandLog log;
  LocalFolder folder;
  for (const auto& [name, content] : c.before) ASSERT_TRUE(folder.write(name, content));
  ScriptServer server([&](ScriptPeer& p) { retrServer(p, log, c.serve); });
  FtpLimits limits = testLimits();
  limits.copy = c.copyLimit;
  auto client = dialOrFail(server, limits);
  ASSERT_TRUE(client);

  const auto start = Clock::now();
  auto r = client->download(c.remote, folder.path(c.local));
  EXPECT_LT(Clock::now() - start, 5s);
  switch (c.ends) {
    case Ends::saved: EXPECT_FALSE(r.err) << r.err.text(); break;
    case Ends::withError: EXPECT_EQ(r.err.text(), c.error); break;
    case Ends::withAnyError: EXPECT_TRUE(r.err); break;
    case Ends::withTimeout: EXPECT_TRUE(r.err.isTimeout()) << r.err.text(); break;
  }
  if (c.bytesAtMost) {
    EXPECT_LE(r.value, c.bytes);
  } else {
    EXPECT_EQ(r.value, c.bytes);
  }
  Commands names;
  for (const auto& [name, content] : c.after) {
    names.push_back(name);
    EXPECT_EQ(folder.read(name), content) << name;
  }
  EXPECT_EQ(folder.names(), names);
  EXPECT_EQ(client->command("NOOP", {200}).value, "200 NOOP ok");
  client->close();
  const Commands commands = log.all();
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(Commands(commands.begin(), commands.begin() + 2), (Commands{"EPSV", "RETR " + c.remote}));
}

INSTANTIATE_TEST_SUITE_P(Cases, FtpDownload, ::testing::ValuesIn(downloadCases),
                         [](const ::testing::TestParamInfo<DownloadCase>& p) { return p.param.name; });

TEST(FtpTransfer, EmptyListingAndUpload) {
  CommandLog log;
  LocalFolder folder;
  std::string stored;
  std::string content(300 * 1024, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
  folder.write("up.bin", content);
  {
    ScriptServer server([&](ScriptPeer& p) {
      FtpScript s(p, &log);
      s.say("220 ready");
      s.next();
      auto list = s.epsvData();
      s.next();
      s.say("150 Here comes the directory listing.");
      list->close();
      s.say("226 Directory send OK.");
      s.next();
      auto up = s.epsvData();
      s.next();
      s.say("150 Ok to send data.");
      stored = up->recvFor(10s);  // until the client closes
      s.say("226 Transfer complete.");
      s.answerAll();
    });
    auto client = dialOrFail(server);
    ASSERT_TRUE(client);
    auto listing = client->transferText("LIST ");
    EXPECT_FALSE(listing.err) << listing.err.text();
    EXPECT_EQ(listing.value, "");
    auto up = client->upload(folder.path("up.bin"), "remote.bin");
    EXPECT_FALSE(up.err) << up.err.text();
    EXPECT_EQ(up.value, static_cast<std::int64_t>(content.size()));
    // A missing local file fails before anything is sent.
    auto missing = client->upload(folder.path("nope.bin"), "nope.bin");
    EXPECT_EQ(missing.err.text().rfind("open " + folder.path("nope.bin") + ": ", 0), 0u)
        << missing.err.text();
    client->close();
  }
  EXPECT_EQ(stored, content);
  EXPECT_EQ(log.all(), (Commands{"EPSV", "LIST ", "EPSV", "STOR remote.bin"}));
}

}  // namespace
}  // namespace skarvell
