// What the terminal sends, as ncurses reads it, turned into PC key codes.
// Pure: no terminal is touched, so tests and fuzzers can drive it.
#pragma once

#include <cstdint>
#include <vector>

namespace pc::terminal {

class KeyDecoder {
 public:
  // One input as wget_wch returns it: a key code (KEY_CODE_YES) or a
  // character. Appends the PC bytes it makes to out: one byte for a plain
  // key, 0 and the scan code for an extended key, nothing for a key that
  // means nothing on a PC. A character below 0 is ignored.
  void feed(bool function_key, int code, std::vector<uint8_t>& out);
  // Nothing more is waiting: an Escape still held is a lone Escape.
  void idle(std::vector<uint8_t>& out);

 private:
  enum class State { Plain, Esc, Csi, Ss3 };
  State state_ = State::Plain;
};

// Characters from the bytes a terminal sends when the locale cannot say how
// they are encoded (the C locale): a well-formed UTF-8 sequence is one
// character, any other byte from 0x80 up a Latin-1 one.
class ByteDecoder {
 public:
  void feed(uint8_t b, std::vector<char32_t>& out);
  // Nothing more is waiting: a sequence still open is Latin-1 bytes.
  void idle(std::vector<char32_t>& out);

 private:
  uint8_t held_[4] = {};
  int have_ = 0, need_ = 0;
  char32_t code_ = 0;
  void Flush(std::vector<char32_t>& out);
};

// The scan code of an ncurses function key, or 0 when it has none.
int ScanCode(int key);

// The buttons held (bit 0 left, bit 1 right) after an ncurses mouse event
// with the state bits `bstate`, when `buttons` were held before.
int NextButtons(int buttons, unsigned long bstate);

}  // namespace pc::terminal
