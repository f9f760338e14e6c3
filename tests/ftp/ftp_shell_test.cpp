// The FTP connector and command shell through an engine, as a pane drives
// them, against scripted servers: login variants, the exact commands on the
// wire, and every kind of failure ending in "Error: " and a prompt.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/task.hpp"
#include "common/unexpected.hpp"
#include "engine/engine.hpp"
#include "ftp/ftp_client.hpp"
#include "ftp/ftp_line_queue.hpp"
#include "ftp/ftp_session.hpp"
#include "ftp/support/fake_ftp.hpp"
#include "ftp/support/ftp_pane.hpp"
#include "ftp/support/local_folder.hpp"
#include "support/loopback.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;
using test::CommandLog;
using test::FtpPane;
using test::FtpScript;
using test::LocalFolder;
using test::ScriptPeer;
using test::ScriptServer;
using Commands = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// Binding a reference copies nothing, so this definition doesn't depend on the shared string being
// initialized first. The expected texts below append it to mark where a command's output ends.
const std::string& prompt = test::ftpPrompt;
using test::ftpTo;

// One login attempt. The server reads one command per entry in `replies`, so `sent` must hold as
// many commands as there are replies. `shown` also decides whether a client is expected to be
// attached: that is so when it equals the connected text.
struct LoginCase {
  std::string user, password;
  std::vector<std::string> replies;  // to USER, PASS, TYPE I as far as they come
  Commands sent;
  std::string shown;
};

// Covers default and given credentials, a login that needs no password, and a refusal at each of
// USER, PASS and TYPE. A 230 to USER skips PASS, so in those cases the second reply answers TYPE
// I.
TEST(FtpLogin, DefaultsAndRefusals) {
  const std::string connected(FtpPane::connectedText);
  const LoginCase cases[] = {
      {"", "", {"331 Password?", "230 In.", "200 Binary."},
       {"USER anonymous", "PASS anonymous@example.com", "TYPE I"}, connected},
      {"bob", "", {"331 Password?", "202 Not needed.", "200 Binary."},
       {"USER bob", "PASS anonymous@example.com", "TYPE I"}, connected},
      {"bob", "secret", {"230 Welcome without a password.", "200 Binary."},
       {"USER bob", "TYPE I"}, connected},
      {"bob", "secret", {"331 Password?", "530 Login incorrect."}, {"USER bob", "PASS secret"},
       "\r\n[FTP] Login failed: PASS (FTP 530): 530 Login incorrect.\r\n"},
      {"root", "", {"530 Not allowed."}, {"USER root"},
       "\r\n[FTP] Login failed: USER (FTP 530): 530 Not allowed.\r\n"},
      {"", "", {"230 In.", "504 Binary not supported."}, {"USER anonymous", "TYPE I"},
       "\r\n[FTP] Login failed: TYPE (FTP 504): 504 Binary not supported.\r\n"},
  };
  for (const LoginCase& c : cases) {
    // The script writes to `log` and `closed` by reference, so both are declared outside the block
    // that holds the server. They are checked after that block, once pane and server are
    // destroyed, in that order.
    CommandLog log;
    std::atomic<bool> closed{false};
    {
      ScriptServer server([&](ScriptPeer& p) {
        FtpScript s(p, &log);
        s.say("220 ready");
        for (const std::string& reply : c.replies) {
          // An empty command means the client sent nothing more. Returning here leaves `closed`
          // false, so a login that stops too early fails the check at the end as well as the
          // comparison of commands.
          if (s.next().empty()) return;
          s.say(reply);
        }
        // Reached once the last scripted reply is sent. After a refusal the client has to close
        // the connection by itself; after a successful login the disconnect below does it.
        closed = p.waitClosed(5s);
      });
      FtpPane pane;
      EXPECT_EQ(pane.connect(ftpTo(server.port(), c.user, c.password)), c.shown);
      const bool attached = attachedFtpClient(*pane.engine) != nullptr;
      EXPECT_EQ(attached, c.shown == connected);
      if (attached) pane.engine->disconnect();
    }
    EXPECT_EQ(log.all(), c.sent) << c.shown;
    EXPECT_TRUE(closed) << "the control connection is closed: " << c.shown;
  }
}

TEST(FtpLogin, DialFailuresAreShownInTheirOwnWords) {
  {
    // A greeting of 120 instead of 220 counts as a refusal, and the pane shows a fixed text
    // without the server's own words.
    ScriptServer server([&](ScriptPeer& p) {
      p.send("120 Try again in 5 minutes\r\n");
      p.waitClosed(5s);
    });
    FtpPane pane;
    EXPECT_EQ(pane.connect(ftpTo(server.port())), "\r\n[FTP] server refused connection\r\n");
  }
  const int port = test::freeLoopbackPort();
  FtpPane pane;
  const std::string shown = pane.connect(ftpTo(port));
  // `rfind` with position 0 tests for a prefix. The rest of the message is left open because the
  // system's wording of a failed connect differs between platforms.
  EXPECT_EQ(shown.rfind("\r\n[FTP] dial tcp 127.0.0.1:" + std::to_string(port) + ": ", 0), 0u)
      << shown;
  EXPECT_EQ(pane.run("pwd"), "\r\n[FTP] Not connected.\r\n");
}

// Lines whose words, case and blanks decide what reaches the server, and what
// is refused before anything is sent.
TEST(FtpShell, WireCommandsAndUsageErrors) {
  CommandLog log;
  {
    ScriptServer server([&](ScriptPeer& p) {
      FtpScript s(p, &log);
      s.login();
      // The bound keeps the script finite. The table below needs far fewer commands, and the loop
      // normally ends when `next` returns empty after Quit.
      for (int i = 0; i < 100; ++i) {
        const std::string cmd = s.next();
        if (cmd.empty()) return;
        if (cmd == "EPSV") {
          auto data = s.epsvData();
          // This reads the LIST that follows EPSV, so the last entry in the log is that LIST
          // command when the line after next picks the listing. A bare `ls` logs "LIST " with its
          // trailing blank and gets an empty listing.
          s.next();
          s.say("150 Here comes the directory listing.");
          if (data) data->send(log.all().back() == "LIST pub" ? "drw pub/a\r\n" : "");
          s.say("226 Directory send OK.");
        } else if (cmd == "PWD") {
          s.say("257 \"/home\" is the current directory");
        } else if (cmd.rfind("CWD", 0) == 0) {
          s.say("250 Directory successfully changed.");
        } else if (cmd.rfind("RNFR", 0) == 0) {
          // Refusing RNFR must end the rename there: the log expected at the end stops at "RNFR
          // old", with no RNTO after it.
          s.say("550 RNFR command failed.");
        } else {
          // Commands that no branch expects are answered too, so a line that should have been
          // refused locally shows up as a wrong text and a wrong log instead of a hang.
          s.say("502 Unexpected " + cmd);
        }
      }
    });
    FtpPane pane;
    ASSERT_EQ(pane.connect(ftpTo(server.port())), FtpPane::connectedText);

    struct Line {
      const char* typed;
      std::string shown;
    };
    // The lines run in this order on one connection, and the log at the end depends on it. Blanks
    // around a line are dropped, but those inside a `cd` path are kept, so "cd  my   folder "
    // becomes "CWD my   folder". A bare `cd` goes to "/". `rename` takes exactly two words. A
    // carriage return inside an argument is refused because it belongs to the line end on the
    // control connection.
    const Line lines[] = {
        {"", prompt},
        {"    ", prompt},
        {"pwd", "257 \"/home\" is the current directory\r\n" + prompt},
        {"PWD extra words", "257 \"/home\" is the current directory\r\n" + prompt},
        {"ls", prompt},  // an empty listing shows nothing but the prompt
        {"  Ls pub  ", "drw pub/a\r\n\r\n" + prompt},
        {"cd", "250 Directory successfully changed.\r\n" + prompt},
        {"cd  my   folder ", "250 Directory successfully changed.\r\n" + prompt},
        {"mkdir", "Error: usage: mkdir <path>\r\n" + prompt},
        {"rmdir   ", "Error: usage: rmdir <path>\r\n" + prompt},
        {"delete", "Error: usage: delete <file>\r\n" + prompt},
        {"rm", "Error: usage: delete <file>\r\n" + prompt},
        {"get", "Error: usage: get <remote> [local-path]\r\n" + prompt},
        {"put", "Error: usage: put <local-path> [remote-filename]\r\n" + prompt},
        {"rename a", "Error: usage: rename <old> <new>\r\n" + prompt},
        {"rename a b c", "Error: usage: rename <old> <new>\r\n" + prompt},
        {"rename old new", "Error: RNFR (FTP 550): 550 RNFR command failed.\r\n" + prompt},
        {"MGET *.txt", "Error: unknown command: mget (type help)\r\n" + prompt},
        {"cd a\rDELE x", "Error: invalid FTP command\r\n" + prompt},
        {"?",
         "Commands: pwd, ls [path], cd <path>, mkdir <path>, rmdir <path>, delete <file>, get "
         "<remote> [local], put <local> [remote], rename <old> <new>, quit.\r\nFiles without a "
         "specified destination download to Downloads.\r\n" + prompt},
    };
    for (const Line& l : lines) EXPECT_EQ(pane.run(l.typed), l.shown) << l.typed;
    EXPECT_EQ(pane.run("help"), pane.run("?"));
    EXPECT_EQ(pane.run("Quit"), "FTP disconnected.\r\n");
    EXPECT_EQ(pane.run("pwd"), "\r\n[FTP] Not connected.\r\n");
    // The engine itself reports the missing connection as an error to its caller, whereas a line
    // typed in the pane gets the notice checked above.
    EXPECT_EQ(pane.engine->send("x").text(), "not connected");
  }
  // Each `ls` accounts for two entries, EPSV and LIST. Usage errors, the unknown command, the line
  // with a carriage return, help and Quit leave no entry.
  EXPECT_EQ(log.all(), (Commands{"USER anonymous", "PASS anonymous@example.com", "TYPE I", "PWD",
                                 "PWD", "EPSV", "LIST ", "EPSV", "LIST pub", "CWD /",
                                 "CWD my   folder", "RNFR old"}));
}

// Each `next` in the script takes one `pwd` from the pane, so replies and checks pair up in order.
// `raw` sends its bytes as given, line ends included, which allows the malformed replies.
TEST(FtpShell, BadRepliesAndAClosedServerGiveErrorsAndPrompts) {
  ScriptServer server([&](ScriptPeer& p) {
    FtpScript s(p);
    s.login();
    s.next();
    s.raw("xyz no code\r\n");
    s.next();
    s.raw("\r\n");
    s.next();
    s.raw(test::multiLineReply(257, 120));
    s.next();
    // This line is over the limit but does have an end, so the reader can skip it and the
    // connection stays usable.
    s.raw("257 " + std::string(200 * 1024, 'x') + "\r\n");
    s.next();
    // Here the over-long line is in the middle of the reply. The reader must go on to "257 end",
    // or the next `pwd` would be given what is left of this reply.
    s.raw("257-start\r\n" + std::string(200 * 1024, 'y') + "\r\n257 end\r\n");
    s.next();
    s.say("257 \"/still in step\"");
    // The last `pwd` is read but not answered. The script then returns, which ends the connection
    // while the client waits.
    s.next();
    // and the server goes away
  });
  FtpPane pane;
  ASSERT_EQ(pane.connect(ftpTo(server.port())), FtpPane::connectedText);
  EXPECT_EQ(pane.run("pwd"), "Error: parsing reply code \"xyz\": invalid syntax\r\n" + prompt);
  EXPECT_EQ(pane.run("pwd"), "Error: bad FTP response\r\n" + prompt);
  // The first 100 further lines are shown; the rest of the reply is read and dropped.
  const std::string longReply = pane.run("pwd");
  EXPECT_NE(longReply.find(" line 99\r\n" + prompt), std::string::npos) << longReply.substr(0, 200);
  EXPECT_EQ(longReply.find(" line 100"), std::string::npos);
  EXPECT_EQ(pane.run("pwd"), "Error: FTP response line too long\r\n" + prompt);
  EXPECT_EQ(pane.run("pwd"), "Error: FTP response line too long\r\n" + prompt);
  // Every refused reply was read to its end: this command reads its own.
  EXPECT_EQ(pane.run("pwd"), "257 \"/still in step\"\r\n" + prompt);
  // The server is gone: every later line fails, each with its prompt.
  EXPECT_EQ(pane.run("pwd").rfind("Error: ", 0), 0u);
  const std::string listing = pane.run("ls");
  EXPECT_EQ(listing.rfind("Error: ", 0), 0u);
  EXPECT_EQ(listing.substr(listing.size() - prompt.size()), prompt);
  EXPECT_NE(attachedFtpClient(*pane.engine), nullptr);  // still attached until quit or disconnect
}

// Unlike the over-long lines in the test above, this one has no line end. The reader can't find
// where the reply stops, so the client closes the control connection instead of carrying on out of
// step.
TEST(FtpShell, HugeReplyLineIsRefused) {
  ScriptServer server([&](ScriptPeer& p) {
    FtpScript s(p);
    s.login();
    s.next();
    s.raw("257 " + std::string(1 << 20, 'x'));  // a megabyte without a line end, then gone
  });
  FtpPane pane;
  ASSERT_EQ(pane.connect(ftpTo(server.port())), FtpPane::connectedText);
  EXPECT_EQ(pane.run("pwd"),
            "Error: FTP response line too long; control connection closed\r\n" + prompt);
  EXPECT_EQ(pane.run("pwd").rfind("Error: ", 0), 0u);
}

// A reply that comes after its command gave up must never be taken for the
// reply to a later command.
TEST(FtpShell, LateReplyIsNeverTakenForTheNextOne) {
  ScriptServer server([&](ScriptPeer& p) {
    FtpScript s(p);
    s.login();
    s.next();
    // With the 300 ms limit set below, the first `pwd` fails at about 0.3 s and this reply leaves
    // at about 1 s. The test sleeps 1 s after the failure, so its second `pwd` runs at about 1.3
    // s, when the late reply is already out.
    std::this_thread::sleep_for(1s);  // the client has given up by now
    s.say("257 \"/late\" is the answer to the first pwd");
    // If the client still used the connection, the second `pwd` would show "/late" or "/wrong"
    // instead of an error.
    s.answerAll("257 \"/wrong\"");
  });
  FtpPane pane;
  ASSERT_EQ(pane.connect(ftpTo(server.port())), FtpPane::connectedText);
  auto client = attachedFtpClient(*pane.engine);
  ASSERT_TRUE(client);
  {
    // The limits are shared with the client's own work, so they are changed under its mutex.
    std::lock_guard lock(client->mu);
    client->limits.reply = 300ms;
  }
  EXPECT_EQ(pane.run("pwd", 5s), "Error: i/o timeout; control connection closed\r\n" + prompt);
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(pane.run("pwd", 5s), "Error: use of closed network connection\r\n" + prompt);
}

TEST(FtpShell, DisconnectUnderARunningLine) {
  ScriptServer server([&](ScriptPeer& p) {
    FtpScript s(p);
    s.login();
    s.next();  // never answered
    p.waitClosed(20s);
  });
  FtpPane pane;
  ASSERT_EQ(pane.connect(ftpTo(server.port())), FtpPane::connectedText);
  // Disconnect from the window while a line waits for its reply.
  const std::size_t from = pane.text->size();
  pane.engine->send("pwd");
  // Gives the line time to reach the server and block on its reply, so the disconnect hits a
  // running command and not a queued one.
  std::this_thread::sleep_for(200ms);
  pane.engine->disconnect();
  EXPECT_EQ(pane.text->waitFrom(from, prompt, 5s),
            "Error: use of closed network connection\r\n" + prompt);
  EXPECT_EQ(pane.run("pwd"), "\r\n[FTP] Not connected.\r\n");
}

// A paste of many lines: one task works them in the order given, and lines
// beyond the queue's room are refused with a notice, never waited for.
// A line whose work throws is reported, and the lines behind it, and lines
// pushed later, still run: the queue never stays with a worker that is gone.
TEST(FtpShell, ALineThatThrowsLeavesTheQueueWorking) {
  // Static, so the reporter lambda can count without capturing anything. A static keeps its value
  // when the test is repeated in one process, hence the reset below.
  static std::atomic<int> reported{0};
  setUnexpectedReporter([](const std::string&) noexcept { ++reported; });
  reported = 0;
  auto queue = std::make_shared<FtpLineQueue>();
  std::atomic<int> ran{0};
  ASSERT_TRUE(queue->tryPush([] { throw std::runtime_error("broken line"); }));
  // This line may be queued behind the throwing one or find it already finished; it has to run
  // either way. The push after the wait covers the other state, a queue that has gone idle and
  // must start a new task.
  ASSERT_TRUE(queue->tryPush([&] { ++ran; }));
  ASSERT_TRUE(waitForTasks(10s));
  ASSERT_TRUE(queue->tryPush([&] { ++ran; }));
  EXPECT_TRUE(waitForTasks(10s));
  setUnexpectedReporter(nullptr);
  EXPECT_EQ(ran.load(), 2);
  EXPECT_EQ(reported.load(), 1);
  EXPECT_EQ(queue->pending(), 0u);
}

// The server holds back its first answer until the whole paste is sent, so the queue fills to a
// known point and the number of refused lines is exact.
TEST(FtpShell, PastedLinesRunInOrderOneTaskAtATime) {
  CommandLog log;
  std::atomic<bool> release{false};
  std::atomic<bool> firstSeen{false};
  // The line being worked has left the queue, so one line more than the queue's room is accepted.
  const int accepted = 1 + static_cast<int>(ftpLineQueueRoom);
  {
    ScriptServer server([&](ScriptPeer& p) {
      FtpScript s(p, &log);
      s.login();
      for (int i = 0; i < accepted; ++i) {
        const std::string cmd = s.next();
        if (cmd.empty()) return;
        firstSeen = true;
        // Waits at most 5 s (500 times 10 ms) so a failed assertion can't hang the script. Once
        // `release` is set, the remaining commands are answered without delay.
        for (int w = 0; w < 500 && !release; ++w) std::this_thread::sleep_for(10ms);
        s.say("257 \"" + cmd.substr(4) + "\" created");
      }
      p.waitClosed(10s);
    });
    FtpPane pane;
    ASSERT_EQ(pane.connect(ftpTo(server.port())), FtpPane::connectedText);
    // Lets the tasks left over from connecting finish, so that the count of running tasks below
    // covers the queue's work alone.
    ASSERT_TRUE(waitForTasks(5s));
    const std::size_t from = pane.text->size();
    pane.engine->send("mkdir step0");
    for (int i = 0; i < 200 && !firstSeen; ++i) std::this_thread::sleep_for(10ms);
    // The paste may start only when step0 is out of the queue. Otherwise it would still take up
    // room and one more line would be refused.
    ASSERT_TRUE(firstSeen);
    // The loop sends steps 1 to `pasted` - 1, which is `accepted` + 86 lines. The queue has room
    // for `accepted` - 1 of them, so 87 are refused.
    const int pasted = accepted + 87;
    for (int i = 1; i < pasted; ++i) pane.engine->send("mkdir step" + std::to_string(i));
    EXPECT_LE(runningTasks(), 1);
    release = true;
    const std::string last = "\"step" + std::to_string(accepted - 1) + "\" created\r\n" + prompt;
    const std::string shown = pane.text->waitFrom(from, last, 60s);

    const std::string notice = "\r\n" + std::string(ftpLineQueueFullNotice) + "\r\n";
    std::size_t notices = 0;
    for (std::size_t at = shown.find(notice); at != std::string::npos;
         at = shown.find(notice, at + 1))
      ++notices;
    EXPECT_EQ(notices, 87u);
    std::string expected;
    for (int i = 0; i < accepted; ++i)
      expected += "257 \"step" + std::to_string(i) + "\" created\r\n" + prompt;
    std::string answers = shown;
    // Notices appear when a line is refused, wherever the output happens to be. With them removed,
    // the rest must be the answers in the order typed.
    for (std::size_t at; (at = answers.find(notice)) != std::string::npos;)
      answers.erase(at, notice.size());
    EXPECT_EQ(answers, expected);
  }
  Commands expected = {"USER anonymous", "PASS anonymous@example.com", "TYPE I"};
  for (int i = 0; i < accepted; ++i) expected.push_back("MKD step" + std::to_string(i));
  EXPECT_EQ(log.all(), expected);
}

// An endless listing is shown in pieces no larger than one batch of the
// pane's output, and cut off at the listing bound.
TEST(FtpShell, ListingIsShownInPiecesAndCutAtItsBound) {
  test::DataCount endless;
  const std::string listing = [] {
    std::string l;
    for (int i = 0; l.size() < 100000; ++i) l += "-rw-r--r-- 1 ftp ftp 0 file" + std::to_string(i) + "\r\n";
    return l;
  }();
  ScriptServer server([&](ScriptPeer& p) {
    FtpScript s(p);
    s.login();
    s.next();
    auto data = s.epsvData();
    s.next();
    s.say("150 Here comes the directory listing.");
    if (data) data->send(listing);
    // In stream mode, closing the data connection is what marks the end of the listing, so it
    // comes before the 226.
    if (data) data->close();
    s.say("226 Directory send OK.");
    s.next();
    data = s.epsvData();
    s.next();
    s.say("150 Here comes the directory listing.");
    // Offers up to 256 MiB, far beyond the 1 MiB bound set below, so this ends early when the
    // client closes the data connection.
    if (data) test::trickleSend(*data, endless, std::int64_t{256} << 20, 64 * 1024, 0ms, 30s);
    s.say("426 Connection closed; transfer aborted.");
    s.next();
    // The shortened `ls` must have consumed the 426, or this `pwd` would show that reply instead
    // of its own.
    s.say("257 \"/in step\"");
    p.waitClosed(10s);
  });
  FtpPane pane;
  ASSERT_EQ(pane.connect(ftpTo(server.port())), FtpPane::connectedText);
  auto client = attachedFtpClient(*pane.engine);
  ASSERT_TRUE(client);
  EXPECT_EQ(pane.run("ls"), listing + "\r\n" + prompt);
  EXPECT_LE(pane.text->largest(), ftpOutputPiece);
  {
    std::lock_guard lock(client->mu);
    client->limits.listingBytes = 1 << 20;
  }
  const std::string shown = pane.run("ls", 30s);
  // Guards the `substr` below, which throws when its start lies past the end of the string.
  ASSERT_GE(shown.size(), (1u << 20) + prompt.size());
  EXPECT_EQ(shown.substr(1 << 20),
            "\r\nError: listing truncated after 1048576 bytes\r\n" + prompt);
  EXPECT_LE(pane.text->largest(), ftpOutputPiece);
  EXPECT_TRUE(endless.ended);  // the client closed the data connection
  // The client stops after 1 MiB, but socket buffers can take in more than it reads. The limit
  // leaves room for that while staying well under the 256 MiB offered.
  EXPECT_LT(endless.bytes, std::int64_t{64} << 20);
  EXPECT_EQ(pane.run("pwd"), "257 \"/in step\"\r\n" + prompt);
}

// Disconnect (and Close Tab, which disconnects) under a running get or put:
// the data connection is closed too, the line ends at once saying so, and
// a cut get leaves neither a partial file nor a changed destination.
TEST(FtpShell, DisconnectStopsARunningTransfer) {
  LocalFolder folder;
  // 64 MiB in pieces of 64 KiB is 1024 pieces, so pauses of 5 ms stretch the transfer to about 5
  // s. The disconnect comes after 1 MiB, or 16 pieces, and so falls well inside it.
  const std::int64_t size = std::int64_t{64} << 20;
  folder.write("big.bin", std::string(static_cast<std::size_t>(size), 'u'));
  for (const bool upload : {false, true}) {
    folder.write("dest.bin", "old content");
    test::DataCount moved;
    std::int64_t atDisconnect = 0;
    Clock::time_point disconnectedAt;
    // Set by the server's script and read after the inner block, when the server is gone.
    Clock::time_point dataEndedAt;
    {
      ScriptServer server([&](ScriptPeer& p) {
        FtpScript s(p);
        s.login();
        s.next();
        auto data = s.epsvData();
        s.next();
        s.say("150 Opening BINARY mode data connection.");
        if (data && upload) test::trickleReceive(*data, moved, 64 * 1024, 5ms, 30s);
        if (data && !upload) test::trickleSend(*data, moved, size, 64 * 1024, 5ms, 30s);
        dataEndedAt = Clock::now();
        s.say("226 Transfer complete.");
        p.waitClosed(10s);
      });
      FtpPane pane;
      ASSERT_EQ(pane.connect(ftpTo(server.port())), FtpPane::connectedText);
      const std::size_t from = pane.text->size();
      pane.engine->send(upload ? "put " + folder.path("big.bin") + " big.bin"
                                     : "get big.bin " + folder.path("dest.bin"));
      for (int i = 0; i < 500 && moved.bytes < (1 << 20); ++i) std::this_thread::sleep_for(10ms);
      ASSERT_GE(moved.bytes, 1 << 20);
      atDisconnect = moved.bytes;
      disconnectedAt = Clock::now();
      pane.engine->disconnect();
      EXPECT_EQ(pane.text->waitFrom(from, prompt, 5s),
                "Error: transfer stopped: disconnected\r\n" + prompt);
      EXPECT_LT(Clock::now() - disconnectedAt, 3s);
      EXPECT_EQ(pane.run("pwd"), "\r\n[FTP] Not connected.\r\n");
    }
    EXPECT_TRUE(moved.ended);
    EXPECT_LT(dataEndedAt - disconnectedAt, 3s) << (upload ? "put" : "get");
    // What was already on its way in the sockets' buffers may still arrive;
    // the rest of the file is never sent.
    EXPECT_LT(moved.bytes - atDisconnect, std::int64_t{24} << 20) << (upload ? "put" : "get");
    // A leftover partial file would appear here as a third name.
    EXPECT_EQ(folder.names(), (Commands{"big.bin", "dest.bin"}));
    EXPECT_EQ(folder.read("dest.bin"), "old content");
  }
}

TEST(FtpShell, LinesTypedDuringATransferRunAfterItInTurn) {
  CommandLog log;
  LocalFolder folder;
  std::atomic<bool> retrSeen{false};
  std::string sent;
  // Twenty blocks of 1000 bytes, one letter each from 'a' to 't', so a lost, repeated or swapped
  // block changes the saved file.
  for (int i = 0; i < 20; ++i) sent += std::string(1000, static_cast<char>('a' + i));
  {
    ScriptServer server([&](ScriptPeer& p) {
      FtpScript s(p, &log);
      s.login();
      s.next();
      auto data = s.epsvData();
      s.next();
      retrSeen = true;
      s.say("150 Opening BINARY mode data connection.");
      for (int i = 0; i < 20 && data; ++i) {
        data->send(sent.substr(static_cast<std::size_t>(i) * 1000, 1000));
        // The pauses add up to about half a second, which leaves time to type both `pwd` lines
        // while the transfer is running.
        std::this_thread::sleep_for(25ms);
      }
      if (data) data->close();
      s.say("226 Transfer complete.");
      for (int i = 0; i < 2 && !s.next().empty(); ++i) s.say("257 \"/\" line " + std::to_string(i));
      p.waitClosed(10s);
    });
    FtpPane pane;
    ASSERT_EQ(pane.connect(ftpTo(server.port())), FtpPane::connectedText);
    const std::size_t from = pane.text->size();
    const std::string local = folder.path("copy of file.bin");
    // The runs of blanks in the local path become single ones, so the file is saved as "copy of
    // file.bin". A `cd` path, by contrast, keeps its inner blanks.
    pane.engine->send("get file.bin " + folder.path("copy") + "   of   file.bin");
    for (int i = 0; i < 200 && !retrSeen; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(retrSeen);
    pane.engine->send("pwd");
    pane.engine->send("pwd");
    const std::string expected = "Saved " + local + " (20000 bytes)\r\n" + prompt +
                                 "257 \"/\" line 0\r\n" + prompt + "257 \"/\" line 1\r\n" + prompt;
    EXPECT_EQ(pane.text->waitFrom(from, "line 1\r\n" + prompt, 10s), expected);
    EXPECT_EQ(folder.read("copy of file.bin"), sent);
  }
  const Commands all = log.all();
  // Three login commands, EPSV, RETR and two PWD make seven. Stopping here on a mismatch keeps the
  // indexing below in range.
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[4], "RETR file.bin");
  EXPECT_EQ(all[5], "PWD");
}

}  // namespace
}  // namespace skarvell
