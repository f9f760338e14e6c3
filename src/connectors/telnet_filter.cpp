#include "connectors/telnet_filter.hpp"

#include <algorithm>
#include <cstring>

namespace skarvell {
namespace {

constexpr unsigned char ttypeSend = 1;
constexpr unsigned char ttypeIs = 0;
constexpr std::string_view terminalName = "XTERM";

// The options we take on at our side, and those we let the server take on.
bool oursAccepted(unsigned char option) {
  return option == telnetFilter::echoOption || option == telnetFilter::sgaOption ||
         option == telnetFilter::ttypeOption || option == telnetFilter::nawsOption;
}
bool theirsAccepted(unsigned char option) {
  return option == telnetFilter::echoOption || option == telnetFilter::sgaOption;
}

void putByte(std::string& out, unsigned char b) { out.push_back(static_cast<char>(b)); }

// A value byte inside a subnegotiation: 255 would read as IAC, so it is doubled.
void putValueByte(std::string& out, unsigned char b) {
  putByte(out, b);
  if (b == telnetFilter::IAC) putByte(out, b);
}

int clampSize(int n) { return std::clamp(n, 0, 65535); }

}  // namespace

std::string nawsMessage(int cols, int rows) {
  std::string out;
  putByte(out, telnetFilter::IAC);
  putByte(out, telnetFilter::SB);
  putByte(out, telnetFilter::nawsOption);
  for (const int n : {clampSize(cols), clampSize(rows)}) {
    putValueByte(out, static_cast<unsigned char>(n >> 8));
    putValueByte(out, static_cast<unsigned char>(n & 0xff));
  }
  putByte(out, telnetFilter::IAC);
  putByte(out, telnetFilter::SE);
  return out;
}

void telnetFilter::write(std::string_view answer) {
  if (reply) reply(answer);
}

void telnetFilter::send(unsigned char answerVerb, unsigned char option) {
  const char msg[3] = {static_cast<char>(IAC), static_cast<char>(answerVerb),
                       static_cast<char>(option)};
  write(std::string_view(msg, 3));
}

IoResult telnetFilter::command(unsigned char commandByte) {
  const char msg[2] = {static_cast<char>(IAC), static_cast<char>(commandByte)};
  std::lock_guard lock(mu);
  if (!reply) return {0, Error("not connected")};
  return reply(std::string_view(msg, 2));
}

// One request, answered only when it changes the option's state; a refusal
// changes nothing and is answered each time.
void telnetFilter::negotiate(unsigned char option) {
  std::lock_guard lock(mu);
  switch (verb) {
    case DO:
      if (!oursAccepted(option)) {
        send(WONT, option);
      } else if (!ours[option]) {
        ours[option] = true;
        std::string msg{static_cast<char>(IAC), static_cast<char>(WILL), static_cast<char>(option)};
        // The size goes in the same write, so the server has it the moment
        // it learns we will send one.
        if (option == nawsOption) msg += nawsMessage(paneCols, paneRows);
        write(msg);
      }
      break;
    case DONT:
      if (ours[option]) {
        ours[option] = false;
        send(WONT, option);
      }
      break;
    case WILL:
      if (!theirsAccepted(option)) {
        send(DONT, option);
      } else if (!theirs[option]) {
        theirs[option] = true;
        send(DO, option);
      }
      break;
    case WONT:
      if (theirs[option]) {
        theirs[option] = false;
        send(DONT, option);
      }
      break;
    default:
      break;
  }
}

void telnetFilter::subnegotiationByte(unsigned char b) {
  if (sbLength == 0) sbOption = b;
  else if (sbLength == 1) sbCommand = b;
  if (sbLength < 3) ++sbLength;
}

// Only TERMINAL-TYPE SEND, once agreed, is answered; anything else a server
// puts in a subnegotiation is dropped.
void telnetFilter::endSubnegotiation() {
  if (sbOption != ttypeOption || sbLength != 2 || sbCommand != ttypeSend) return;
  std::lock_guard lock(mu);
  if (!ours[ttypeOption]) return;
  std::string msg{static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(ttypeOption),
                  static_cast<char>(ttypeIs)};
  msg += terminalName;
  putByte(msg, IAC);
  putByte(msg, SE);
  write(msg);
}

void telnetFilter::resize(int cols, int rows) {
  cols = clampSize(cols);
  rows = clampSize(rows);
  std::lock_guard lock(mu);
  if (cols == paneCols && rows == paneRows) return;
  paneCols = cols;
  paneRows = rows;
  if (ours[nawsOption]) write(nawsMessage(cols, rows));
}

std::string telnetFilter::parse(std::string_view chunk) {
  std::string out(chunk);
  out.resize(parseInPlace(out.data(), out.size()));
  return out;
}

std::size_t telnetFilter::parseInPlace(char* data, std::size_t size) {
  // The data never grows (commands leave, IAC IAC becomes one byte), so it
  // is written over the chunk behind the read position.
  const char* p = data;
  const char* const end = data + size;
  char* out = data;
  while (p < end) {
    if (state == 0) {
      // Plain data up to the next IAC moves in one piece, and stays where it
      // is while nothing was removed before it.
      const void* hit = std::memchr(p, IAC, static_cast<std::size_t>(end - p));
      const char* stop = hit ? static_cast<const char*>(hit) : end;
      if (out != p) std::memmove(out, p, static_cast<std::size_t>(stop - p));
      out += stop - p;
      p = stop;
      if (p == end) break;
      state = 1;
      ++p;
      continue;
    }
    const auto b = static_cast<unsigned char>(*p++);
    switch (state) {
      case 1:
        if (b == IAC) {
          *out++ = static_cast<char>(IAC);
          state = 0;
        } else if (b >= WILL) {
          verb = b;
          state = 2;
        } else if (b == SB) {
          sbLength = 0;
          state = 3;
        } else {
          state = 0;
        }
        break;
      case 2:
        negotiate(b);
        state = 0;
        break;
      case 3:
        if (b == IAC) state = 4;
        else subnegotiationByte(b);
        break;
      case 4:
        if (b == SE) {
          endSubnegotiation();
          state = 0;
          break;
        }
        // IAC IAC is a 255 among the values; any other command is dropped.
        if (b == IAC) subnegotiationByte(b);
        state = 3;
        break;
      default:
        state = 0;
        break;
    }
  }
  return static_cast<std::size_t>(out - data);
}

}  // namespace skarvell
