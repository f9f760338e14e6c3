#include "ftp/ftp_reply.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/text.hpp"

namespace skarvell {
namespace {

// The text shown for bytes that should have been a reply code.
std::string quoted(std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

Result<int> parseReplyCode(std::string_view digits) {
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9')
      return {0, Error("parsing reply code " + quoted(digits) + ": invalid syntax")};
    value = value * 10 + (c - '0');
  }
  return {value, {}};
}

}  // namespace

Error FtpLineReader::fill() {
  begin = end = 0;
  if (pending) {
    outOfStepSeen = true;
    return std::exchange(pending, Error());
  }
  const IoResult r = sourceStream.Read(buf);
  end = std::min(r.count, buf.size());
  if (r.err) {
    if (end == 0) {
      outOfStepSeen = true;
      return r.err;
    }
    pending = r.err;
  } else if (end == 0) {
    outOfStepSeen = true;
    return Error::endOfStream();  // a reader that returns nothing has ended
  }
  return {};
}

Error FtpLineReader::readLine(std::string& line) {
  line.clear();
  bool tooLong = false;
  for (;;) {
    const char* start = buf.data() + begin;
    const std::size_t avail = end - begin;
    const void* lf = std::memchr(start, '\n', avail);
    const std::size_t take =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1 : avail;
    // Past the cap the line is read on to its end but no longer kept, so
    // that the next line read is the one after it. Its start stays in line,
    // for the caller to recognise a closing line.
    if (!tooLong && line.size() + take > ftpMaxReplyLine) {
      line.append(start, ftpMaxReplyLine - line.size());
      tooLong = true;
    } else if (!tooLong) {
      line.append(start, take);
    }
    begin += take;
    if (lf) return tooLong ? Error("FTP response line too long") : Error();
    if (Error e = fill()) {
      if (tooLong) return Error("FTP response line too long");
      line.clear();
      return e;
    }
  }
}

Result<std::string> readFtpReply(FtpLineReader& input, int& lastCode) {
  std::string text;
  // A refused line: reported once the reply it belongs to has been read to its end.
  Error refused = input.readLine(text);
  if (refused && input.outOfStep()) return {{}, refused};
  if (text.size() < 3) return {{}, Error("bad FTP response")};
  const Result<int> code = parseReplyCode(std::string_view(text).substr(0, 3));
  if (code.err) return {{}, refused ? refused : code.err};
  lastCode = code.value;

  if (text.size() > 3 && text[3] == '-') {
    const std::string closing = text.substr(0, 3) + " ";
    std::string line;
    bool closed = false;
    for (int i = 0; i < ftpMaxContinuationLines + ftpMaxSkippedLines && !closed; ++i) {
      const Error e = input.readLine(line);
      if (e && input.outOfStep()) return {{}, e};
      if (e && !refused) refused = e;
      if (i < ftpMaxContinuationLines && !e) text += line;
      closed = line.compare(0, closing.size(), closing) == 0;
    }
    if (!closed) {
      input.markOutOfStep();
      return {{}, Error("FTP reply has no end")};
    }
  }
  if (refused) return {{}, refused};
  return {std::string(trimSpace(text)), {}};
}

}  // namespace skarvell
