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

Error ftpLineReader::readLine(std::string& line) {
  line.clear();
  for (;;) {
    const char* start = buf_.data() + begin_;
    const std::size_t avail = end_ - begin_;
    const void* lf = std::memchr(start, '\n', avail);
    const std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1 : avail;
    if (line.size() + take > ftpMaxReplyLine) {
      begin_ += std::min(take, ftpMaxReplyLine - line.size());
      line.clear();
      return Error("FTP response line too long");
    }
    line.append(start, take);
    begin_ += take;
    if (lf) return {};

    begin_ = end_ = 0;
    if (pending_) {
      line.clear();
      return std::exchange(pending_, Error());
    }
    const IoResult r = source_.Read(buf_);
    end_ = std::min(r.count, buf_.size());
    if (r.err) {
      if (end_ == 0) {
        line.clear();
        return r.err;
      }
      pending_ = r.err;
    } else if (end_ == 0) {
      line.clear();
      return Error::endOfStream();  // a reader that returns nothing has ended
    }
  }
}

Result<std::string> readFtpReply(ftpLineReader& input, int& lastCode) {
  std::string text;
  if (Error e = input.readLine(text)) return {{}, e};
  if (text.size() < 3) return {{}, Error("bad FTP response")};
  const Result<int> code = parseReplyCode(std::string_view(text).substr(0, 3));
  if (code.err) return {{}, code.err};
  lastCode = code.value;

  if (text.size() > 3 && text[3] == '-') {
    const std::string closing = text.substr(0, 3) + " ";
    std::string line;
    for (int i = 0; i < ftpMaxContinuationLines; ++i) {
      if (Error e = input.readLine(line)) return {{}, e};
      text += line;
      if (line.compare(0, closing.size(), closing) == 0) break;
    }
  }
  return {std::string(trimSpace(text)), {}};
}

}  // namespace skarvell
