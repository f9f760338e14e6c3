// The reply reader and the passive-reply and path parsers, over in-memory input.
#include <gtest/gtest.h>

#include <algorithm>

#include "ftp/ftp_passive.hpp"
#include "ftp/ftp_paths.hpp"
#include "ftp/ftp_reply.hpp"

namespace skarvell {
namespace {

// Hands out its bytes in chunks of a fixed size, then the end of the stream.
class MemoryStream : public ByteStream {
public:
  MemoryStream(std::string data, std::size_t chunk) : content(std::move(data)), chunkSize(chunk) {}
  IoResult Read(std::span<char> buf) override {
    if (pos >= content.size()) return {0, Error::endOfStream()};
    const std::size_t n = std::min({buf.size(), chunkSize, content.size() - pos});
    std::copy_n(content.data() + pos, n, buf.data());
    pos += n;
    return {n, {}};
  }
  IoResult Write(std::string_view d) override { return {d.size(), {}}; }
  Error Close() override { return {}; }

private:
  std::string content;
  std::size_t chunkSize;
  std::size_t pos = 0;
};

struct Replies {
  Replies(std::string data, std::size_t chunk = 4096) : stream(std::move(data), chunk), input(stream) {}
  Result<std::string> next() { return readFtpReply(input, code); }
  MemoryStream stream;
  FtpLineReader input;
  int code = 0;
};

std::string repeat(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

TEST(FtpReply, MultiLineReplyEndsOnlyAtCodeAndBlank) {
  // The whole reply arrives byte by byte and in one piece; the result is the same.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{4096}}) {
    Replies r("220- Welcome\r\nno code here\r\n220-not yet\r\n220not yet\r\n220 Ready\r\n200 next\r\n", chunk);
    const auto greeting = r.next();
    ASSERT_FALSE(greeting.err) << greeting.err.text();
    EXPECT_EQ(r.code, 220);
    EXPECT_EQ(greeting.value,
              "220- Welcome\r\nno code here\r\n220-not yet\r\n220not yet\r\n220 Ready");
    // The reply read ahead in the buffer is the next one, whole.
    const auto next = r.next();
    EXPECT_EQ(next.value, "200 next");
    EXPECT_EQ(r.code, 200);
  }
}

// Replies the reader refuses or cuts short are still read to their end, so
// that the reply after them is read whole and in step.
TEST(FtpReply, CutAndRefusedRepliesAreReadToTheirEnd) {
  const std::string longLine(200 * 1024, 'x');
  struct Case {
    std::string input;  // followed by "200 next\r\n"
    std::string error;  // empty: a reply
    int lines;          // line ends in the reply text shown
  };
  const Case cases[] = {
      // 120 further lines: the first 100 are shown, the rest read and dropped.
      {"211-start\r\n" + repeat("more\r\n", 119) + "211 end\r\n", "", 100},
      {"211-start\r\n" + repeat("more\r\n", 99) + "211 end\r\n", "", 100},
      {"257 " + longLine + "\r\n", "FTP response line too long", 0},
      {longLine + "\n", "FTP response line too long", 0},
      {"211-start\r\n" + longLine + "\r\nmore\r\n211 end\r\n", "FTP response line too long", 0},
      // An over-long closing line still closes its reply.
      {"211-start\r\n211 " + longLine + "\r\n", "FTP response line too long", 0},
      {"211-" + longLine + "\r\n211 end\r\n", "FTP response line too long", 0},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {std::size_t{1000}, std::size_t{4096}}) {
      Replies r(c.input + "200 next\r\n", chunk);
      const auto reply = r.next();
      EXPECT_EQ(reply.err.text(), c.error) << c.input.substr(0, 40);
      EXPECT_EQ(std::count(reply.value.begin(), reply.value.end(), '\n'), c.lines);
      EXPECT_FALSE(r.input.outOfStep());
      EXPECT_EQ(r.next().value, "200 next") << c.input.substr(0, 40);
    }
  }
}

TEST(FtpReply, ReplyWithoutEndLeavesTheReaderOutOfStep) {
  Replies ended("211-start\n" + repeat("more\n", 150));  // and the stream ends
  EXPECT_TRUE(ended.next().err.isEof());
  EXPECT_TRUE(ended.input.outOfStep());

  Replies endless("211-start\n" + repeat("more\n", ftpMaxContinuationLines + ftpMaxSkippedLines) +
                  "211 too late\n");
  EXPECT_EQ(endless.next().err.text(), "FTP reply has no end");
  EXPECT_TRUE(endless.input.outOfStep());

  Replies endlessLine(std::string(200 * 1024, 'x'));
  EXPECT_EQ(endlessLine.next().err.text(), "FTP response line too long");
  EXPECT_TRUE(endlessLine.input.outOfStep());
}

TEST(FtpReply, BadFirstLines) {
  struct Case {
    std::string input;
    std::string error;
  };
  const Case cases[] = {
      {"\r\n", "bad FTP response"},
      {"\n", "bad FTP response"},
      {"12\n", "parsing reply code \"12\\n\": invalid syntax"},
      {"abc hello\r\n", "parsing reply code \"abc\": invalid syntax"},
      {"-12 minus\r\n", "parsing reply code \"-12\": invalid syntax"},
      {"\x01\x7f\"x\r\n", "parsing reply code \"\\x01\\x7f\\\"\": invalid syntax"},
  };
  for (const Case& c : cases) {
    // Each bad line is consumed whole, so the reply after it is read in step.
    Replies r(c.input + "250 fine\r\n");
    r.code = 999;
    EXPECT_EQ(r.next().err.text(), c.error) << c.input;
    EXPECT_EQ(r.code, 999) << "no code was read from " << c.input;
    const auto after = r.next();
    EXPECT_EQ(after.value, "250 fine") << c.input;
  }
}

TEST(FtpReply, EndOfStreamDropsThePartialReply) {
  Replies partialLine("200 no line end");
  EXPECT_TRUE(partialLine.next().err.isEof());

  Replies partialReply("230-first\r\nsecond\r\n");
  const auto r = partialReply.next();
  EXPECT_TRUE(r.err.isEof());
  EXPECT_TRUE(r.value.empty());
  EXPECT_EQ(partialReply.code, 230);  // the first line's code was read
}

TEST(FtpReply, LineOfTheLimitIsAReply) {
  // A line of exactly the limit, line end included, is still a reply.
  Replies limit("200 " + std::string(ftpMaxReplyLine - 6, 'y') + "\r\n");
  const auto ok = limit.next();
  ASSERT_FALSE(ok.err) << ok.err.text();
  EXPECT_EQ(ok.value.size(), ftpMaxReplyLine - 2);
}

TEST(FtpPassive, ExtendedPassivePort) {
  struct Case {
    const char* reply;
    int port;
  };
  const Case cases[] = {
      {"229 Entering Extended Passive Mode (|||6446|)", 6446},
      {"229 (|||1|)", 1},
      {"229 (|||65535|)", 65535},
      {"229 (|||0|)", 0},
      {"229 (|||x|)", 0},
      {"229 (|||65536|)", 0},
      {"229 (|||99999999999999999999|)", 0},
      {"229 (|||-5|)", 0},
      {"229 (||||)", 0},
      {"229 no bars", 0},
      {"|6446|", 6446},
      {"6446|", 0},
      {"|", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(parseEpsvPort(c.reply), c.port) << c.reply;
}

TEST(FtpPassive, ClassicPassivePortOrError) {
  struct Case {
    const char* reply;
    int port;
    const char* error;
  };
  const Case cases[] = {
      {"227 Entering Passive Mode (10,0,0,5,19,137)", 5001, ""},
      {"227 Entering Passive Mode (10, 0, 0, 5, 19, 137).", 5001, ""},
      {"227 x (0,0,0,0,0,0)", 0, ""},
      {"227 x (1,2,3,4,255,255)", 65535, ""},
      {"227 (skip) then (127,0,0,1,4,1)", 1025, ""},
      {"227 x (10,0,0,256,19,137)", 0, "invalid passive IP"},
      {"227 x (10,0,0,5,19,-1)", 0, "invalid passive IP"},
      {"227 x (10,0,0,5,19,)", 0, "invalid passive IP"},
      {"227 x (10,0,0,5,19)", 0, "invalid passive response"},
      {"227 x (10,0,0,5,19,137,1)", 0, "invalid passive response"},
      {"227 Entering Passive Mode 10,0,0,5,19,137", 0, "invalid passive address"},
      {"227 x )10,0,0,5,19,137(", 0, "invalid passive address"},
      {"227 x (10,0,0,5,19,137", 0, "invalid passive address"},
  };
  for (const Case& c : cases) {
    const Result<int> r = parsePasvPort(c.reply);
    EXPECT_EQ(r.err.text(), c.error) << c.reply;
    EXPECT_EQ(r.value, c.port) << c.reply;
  }
}

TEST(FtpPaths, LastElementAndJoin) {
  struct Case {
    const char* path;
    const char* element;
  };
  const Case cases[] = {
      {"pub/notes.txt", "notes.txt"}, {"a/b/c.txt", "c.txt"},   {"C:\\data\\report.pdf", "report.pdf"},
      {"report.pdf", "report.pdf"},   {"dir/sub///", "sub"},     {"C:file.txt", "file.txt"},
      {"mixed\\a/b\\c", "c"},          {"/", ""},                 {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(lastPathElement(c.path), c.element) << c.path;

#ifdef _WIN32
  EXPECT_EQ(joinPath("C:\\Users\\me", "x.txt"), "C:\\Users\\me\\x.txt");
#else
  EXPECT_EQ(joinPath("/home/me", "x.txt"), "/home/me/x.txt");
#endif
  EXPECT_EQ(joinPath("/home/me/", "x.txt"), "/home/me/x.txt");
  EXPECT_EQ(joinPath("", "x.txt"), "x.txt");
}

}  // namespace
}  // namespace skarvell
