#pragma once
// Removes Telnet command sequences from received bytes and answers the
// server's option requests. Accepted: ECHO (1) and SUPPRESS-GO-AHEAD (3) in
// both directions; on our side also TERMINAL-TYPE (24), which names us XTERM,
// and NAWS (31), which tells the server the pane's size now and after every
// change. Every other option is refused. Never starts a negotiation; once
// NAWS is agreed, sending new sizes is ours to do.
//
// Each option keeps whether it is on, in each direction, and a request only
// gets an answer when it changes that (a refusal is answered every time, as
// nothing changes and nothing can loop). So a server that repeats itself, or
// echoes our answers back, can never make us talk in a circle.
#include <bitset>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace skarvell {

// IAC SB NAWS <cols> <rows> IAC SE: both 16-bit big-endian, clamped to
// 0..65535 (0 meaning unknown), every 255 byte among them doubled.
std::string nawsMessage(int cols, int rows);

class telnetFilter {
public:
  enum : unsigned char { SE = 240, BRK = 243, SB = 250, WILL = 251, WONT = 252, DO = 253, DONT = 254, IAC = 255 };
  // Option numbers; not ECHO and the like, which termios.h defines as macros.
  enum : unsigned char { echoOption = 1, sgaOption = 3, ttypeOption = 24, nawsOption = 31 };

  int state = 0;  // 0 data, 1 after IAC, 2 option byte due, 3 in SB, 4 IAC in SB
  // Writes one answer whole; results ignored. Set before parse or resize
  // first run; called by one of them at a time.
  std::function<IoResult(std::string_view)> reply;

  // The chunk's data bytes in order, every command sequence removed. Answers
  // are written through reply as they are met, each in one call. Called by one
  // thread at a time (the connection's reader).
  std::string parse(std::string_view chunk);
  // The same over the chunk itself: its data bytes are moved to its front
  // and their count returned. Allocates nothing, so a reader in a flood
  // reuses one buffer.
  std::size_t parseInPlace(char* data, std::size_t size);

  // The pane's size in character cells: sent at once while NAWS is agreed,
  // otherwise kept for when the server asks. Safe beside parse on another
  // thread.
  void resize(int cols, int rows);

  // IAC and one command byte (BRK), written whole and as they are, in turn
  // with the answers; its result is the write's. Safe beside parse.
  IoResult command(unsigned char verb);

private:
  void negotiate(unsigned char option);
  void subnegotiationByte(unsigned char b);
  void endSubnegotiation();
  void write(std::string_view answer);
  void send(unsigned char verb, unsigned char option);

  // Parser state, the reader's own.
  unsigned char verb = 0;       // WILL, WONT, DO or DONT awaiting its option byte
  unsigned char sbOption = 0;   // the subnegotiation's option, its first byte
  unsigned char sbCommand = 0;  // its second byte
  unsigned sbLength = 0;        // its bytes so far, counted up to 3 only: none is stored

  // The reader changes the options while the pane's resizes arrive on
  // another thread: the options, the size and every write of an answer go
  // under one lock, so no size overtakes WILL NAWS or a newer size.
  std::mutex mu;
  std::bitset<256> ours;    // options on at our side (the server said DO)
  std::bitset<256> theirs;  // options on at the server's side (it said WILL)
  int paneCols = 0;
  int paneRows = 0;
};

}  // namespace skarvell
