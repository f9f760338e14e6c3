#pragma once
// A generator of terminal input from the grammar of the sequences the pane's
// terminal honours, shared by the differential test against libvterm and by
// the fuzzer. Each token is written twice: the bytes our terminal gets and the
// bytes the reference gets. They differ only where our terminal departs from
// libvterm 0.1.4 on purpose (listed in vt_grammar.cpp), so the screens must
// match.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skarvell::vtgrammar {

// Where the generator's choices come from: a seeded PRNG in the test, the
// fuzzer's bytes in the fuzzer.
class Choices {
public:
  virtual ~Choices() = default;
  // A number in 0..bound-1 (bound >= 1).
  virtual unsigned next(unsigned bound) = 0;
  // A raw byte, for noise.
  virtual std::uint8_t byte() { return static_cast<std::uint8_t>(next(256)); }
};

// A small, fast PRNG (splitmix64): the same seed gives the same cases on
// every machine.
class SeededChoices final : public Choices {
public:
  explicit SeededChoices(std::uint64_t seed) : state_(seed) {}
  unsigned next(unsigned bound) override;

private:
  std::uint64_t state_;
};

// The fuzzer's bytes, consumed front to back; zeros once they run out.
class ByteChoices final : public Choices {
public:
  ByteChoices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned next(unsigned bound) override;
  std::uint8_t byte() override;
  bool empty() const { return pos_ >= size_; }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

struct Input {
  std::string ours;    // for our terminal
  std::string oracle;  // for libvterm
  // Changes what the generator knows of the modes (scroll region, screens,
  // saved cursor): a case shrinks without it only at the risk of turning
  // into a case the grammar never makes.
  bool stateful = false;
};

// Directives in the reference's bytes, for what ours does as part of a
// sequence and libvterm 0.1.4 cannot be told in bytes without knowing where
// its cursor is. oracle::Reference::feed acts on them; to libvterm itself
// they would be OSCs it ignores.
//   kEndPendingWrap: end a pending wrap here without moving.
//   kDirective "move;N;TOP;BOTTOM;FIRST\x07": move N rows (up when negative)
//     stopping at the margins TOP..BOTTOM (0-based) when starting inside
//     them, then to the first column when FIRST is 1.
//   kDirective "cells;N@;TOP;BOTTOM\x07" (or P): ICH (DCH) of N, also when
//     the cursor is outside the scroll region TOP..BOTTOM.
//   kDirective "alt-leave;M\x07": leave the alternate screen with mode M
//     (1047 or 1049); ours blanks it on leaving, in the colours of the pen
//     at that moment, as xterm does, which the reference notes.
//   kDirective "alt-enter\x07": enter the alternate screen (1047) and give
//     its blanks the colours noted (libvterm 0.1.4 blanks it on entering,
//     in the pen's colours then).
//   kDirective "alt-forget\x07": after RIS, which leaves ours an alternate
//     screen of default blanks.
//   kDirective "decaln\x07": DECALN as ours does it, as xterm does: the E's in
//     the default rendition, the margins reset, the cursor home (libvterm
//     0.1.4 fills with the rendition in force and moves nothing).
inline constexpr std::string_view kDirective = "\x1b]7777;";
inline constexpr std::string_view kEndPendingWrap = "\x1b]7777;end-pending-wrap\x07";

// libvterm 0.1.4 has no conceal: the reference is given font 1 for SGR 8
// and font 0 for SGR 28 (SGR 11 and 10), which it keeps with each cell as
// ours keeps conceal, through every edit, save and restore. Nothing else
// selects a font.
inline constexpr std::string_view kConcealOn = "11";
inline constexpr std::string_view kConcealOff = "10";
inline constexpr int kConcealFont = 1;

// Makes tokens one after another. It follows the few modes whose handling
// libvterm cannot be made to mirror by rewriting one token alone (which
// screen is shown, where the cursor was saved, origin mode), and steers
// around the combinations where they matter.
class Generator {
public:
  // With noise, a token may also be raw bytes (the same to both sides).
  Generator(Choices& choices, int cols, int rows, bool noise = false)
      : ch_(choices), cols_(cols), rows_(rows), noise_(noise) {}
  Input token();

private:
  std::string csi(std::string_view final, unsigned params);
  void text(Input& in, int length, bool wideOk);
  void erase(Input& in);
  void edit(Input& in);
  void lineMove(Input& in);
  void charsets(Input& in);
  void alignment(Input& in);
  void cursorSave(Input& in);
  void cursorRestore(Input& in);
  void mode(Input& in);
  void scrollRegion(Input& in);
  void verticalMove(Input& in);
  std::string keepVisibility() const;
  // Text, and what the reference is given for it in the character set in
  // use (following SO and SI in it).
  void printable(Input& in, std::string_view text);
  std::string shownByReference(char c);
  void saveCharsets();
  std::string restoredCharsets();

  Choices& ch_;
  int cols_;
  int rows_;
  bool noise_;
  bool alt_ = false;
  bool origin_ = false;
  bool visible_ = true;
  bool autowrap_ = true;
  int top_ = 0;  // the scroll region, 0-based
  int bottom_ = rows_ - 1;
  int lastSave_ = -1;  // the screen the cursor was last saved on: -1 none, 0 main, 1 alternate
  bool originChangedSinceSave_ = false;
  bool regionChangedSinceSave_ = false;
  // Character sets: G0 and G1 the DEC special graphics, G1 shifted in (SO).
  bool g0Graphics_ = false;
  bool g1Graphics_ = false;
  bool shifted_ = false;
  bool savedG0Graphics_ = false;  // as the cursor was last saved
  bool savedG1Graphics_ = false;
  bool savedShifted_ = false;
  // The last byte shownByReference() was given was not ASCII.
  bool afterUtf8_ = false;
};

// A case of 1..maxTokens tokens, kept apart so a failing case can be shrunk
// token by token.
std::vector<Input> makeCase(Choices& choices, int cols, int rows, int maxTokens);

// The tokens as one input, judged whole: a character that tokens spell
// together is held to what noise may hold (a character not one column wide
// in both terminals becomes U+FFFD on both sides), and the reference's bytes
// are finished by referenceText().
Input joined(std::vector<Input> tokens);

// The reference's bytes with each broken UTF-8 sequence already replaced as
// ours replaces it: one U+FFFD per maximal subpart, as Unicode recommends
// (libvterm 0.1.4 makes one of a whole broken sequence and takes F4 90 80 80
// for U+110000), and C1 controls that come as UTF-8 left out (ours does not
// honour them; libvterm acts on them). Control sequence parameters past
// 99999999 are capped there, as libvterm's arithmetic would overflow.
std::string referenceText(std::string_view bytes);

// The bytes as a C string literal body: printable ASCII as is, the rest
// escaped, so a failing case can be read and pasted into a test.
std::string escaped(std::string_view bytes);

}  // namespace skarvell::vtgrammar
