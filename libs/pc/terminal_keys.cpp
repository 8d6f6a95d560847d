#include "terminal_keys.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

#include "pc/pc.h"

namespace pc::terminal {
namespace {

void Ext(std::vector<uint8_t>& out, int scan) {
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(scan));
}

// Alt with a function key, as terminals that send Escape before the key
// report it: Alt-F1..F10, F11, F12.
int AltFunctionScan(int key) {
  if (key >= KEY_F(1) && key <= KEY_F(10)) return key::kAltF1 + (key - KEY_F(1));
  if (key == KEY_F(11)) return 139;
  if (key == KEY_F(12)) return 140;
  return 0;
}

// The scan code of Alt with a character: letters as their key, digits as
// the row of digits (Alt-1 is 120, Alt-0 129); 0 for anything else.
int AltCharScan(int c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return key::alt_scan(static_cast<char>(c));
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  return 0;
}

}  // namespace

int ScanCode(int k) {
  switch (k) {
    case KEY_UP:
      return key::kUp;
    case KEY_DOWN:
      return key::kDown;
    case KEY_LEFT:
      return key::kLeft;
    case KEY_RIGHT:
      return key::kRight;
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return key::kHome;
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return key::kEnd;
    case KEY_PPAGE:
    case KEY_A3:
      return key::kPgUp;
    case KEY_NPAGE:
    case KEY_C3:
      return key::kPgDn;
    case KEY_IC:
      return key::kIns;
    case KEY_DC:
      return key::kDel;
    case KEY_BTAB:
      return key::kShiftTab;
    default:
      break;
  }
  if (k < KEY_F(1) || k > KEY_F(60)) return 0;
  int n = k - KEY_F0;  // xterm numbering: +12 Shift, +24 Ctrl, +36 Ctrl-Shift, +48 Alt
  int mod = (n - 1) / 12, f = (n - 1) % 12 + 1;
  static const int kBase[] = {key::kF1, 84, 94, 0, key::kAltF1};  // F1 of each row
  static const int kF11[] = {133, 135, 137, 0, 139};
  if (kBase[mod] == 0) return 0;
  return f <= 10 ? kBase[mod] + f - 1 : kF11[mod] + f - 11;
}

int NextButtons(int buttons, unsigned long bstate) {
  if (bstate & BUTTON1_PRESSED) buttons |= 1;
  if (bstate & BUTTON3_PRESSED) buttons |= 2;
  if (bstate & BUTTON1_RELEASED) buttons &= ~1;
  if (bstate & BUTTON3_RELEASED) buttons &= ~2;
  return buttons;
}

void KeyDecoder::feed(bool function_key, int code, std::vector<uint8_t>& out) {
  // No character has a negative code: such an input is no input at all, and
  // leaves a sequence under way as it was.
  if (!function_key && code < 0) return;
  switch (state_) {
    case State::Plain:
      break;
    case State::Esc:
      state_ = State::Plain;
      if (function_key) {
        if (int s = AltFunctionScan(code)) return Ext(out, s);
        out.push_back(key::kEsc);
        break;
      }
      if (int s = AltCharScan(code)) {
        if (code == 'O') {
          state_ = State::Ss3;  // Alt-O, or the start of a key sequence
          return;
        }
        return Ext(out, s);
      }
      if (code == '[') {
        state_ = State::Csi;
        return;
      }
      out.push_back(key::kEsc);
      break;
    case State::Csi:
      // An escape sequence that ncurses did not know: dropped whole.
      if (!function_key && code >= 0x20 && code <= 0x3F) return;
      state_ = State::Plain;
      if (!function_key && code >= 0x40 && code <= 0x7E) return;
      break;
    case State::Ss3:
      state_ = State::Plain;
      if (!function_key && code >= 0x20 && code <= 0x7E) return;
      Ext(out, key::alt_scan('O'));
      break;
  }

  if (function_key) {
    if (code == KEY_BACKSPACE) return out.push_back(key::kBackspace);
    if (code == KEY_ENTER) return out.push_back(key::kEnter);
    if (int s = ScanCode(code)) Ext(out, s);
    return;
  }
  if (code == 27) {
    state_ = State::Esc;
    return;
  }
  if (code == 0) return;  // would read as the start of an extended key
  if (code == 127 || code == 8) return out.push_back(key::kBackspace);
  if (code == '\n' || code == '\r') return out.push_back(key::kEnter);
  if (code < 0x80) return out.push_back(static_cast<uint8_t>(code));
  int b = dos::UnicodeToCp437(static_cast<char32_t>(code));
  if (b >= 0) out.push_back(static_cast<uint8_t>(b));
}

void ByteDecoder::Flush(std::vector<char32_t>& out) {
  for (int i = 0; i < have_; ++i) out.push_back(held_[i]);
  have_ = need_ = 0;
}

void ByteDecoder::feed(uint8_t b, std::vector<char32_t>& out) {
  if (have_ > 0) {
    // The second byte narrows what may follow: no overlong forms, no
    // surrogates, nothing beyond U+10FFFF.
    uint8_t lead = held_[0];
    uint8_t lo = 0x80, hi = 0xBF;
    if (have_ == 1) {
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    }
    if (b >= lo && b <= hi) {
      held_[have_++] = b;
      code_ = (code_ << 6) | (b & 0x3F);
      if (have_ == need_) {
        out.push_back(code_);
        have_ = need_ = 0;
      }
      return;
    }
    Flush(out);
  }
  if (b >= 0xC2 && b <= 0xF4) {
    held_[0] = b;
    have_ = 1;
    need_ = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    code_ = b & (0x7F >> need_);
    return;
  }
  out.push_back(b);
}

void ByteDecoder::idle(std::vector<char32_t>& out) { Flush(out); }

void KeyDecoder::idle(std::vector<uint8_t>& out) {
  if (state_ == State::Esc) out.push_back(key::kEsc);
  if (state_ == State::Ss3) Ext(out, key::alt_scan('O'));
  state_ = State::Plain;
}

}  // namespace pc::terminal
