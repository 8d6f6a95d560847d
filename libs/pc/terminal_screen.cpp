/*
 * Turns PC screen cells, each a code page 437 byte and a colour attribute, into what a terminal
 * can show. PaletteFor picks a palette, and StyleOf and PairColors share one numbering of colour
 * pairs, so a change to either needs the same change in the other. FinalScreen trims the blank
 * edges of the grid, then writes each cell through Sgr and one of three glyph sources: Unicode,
 * the line set built by MakeLineSet, or ASCII. TooSmallNotice stands apart and only wraps text. No
 * state is kept between calls.
 */
#include "terminal_screen.h"

#include <cstring>
#include <sstream>

#include "dos/cp437.h"

namespace pc::terminal {

// Pairs are numbered from 1, so the terminal must offer more than PairCount: 129 for Sixteen, 64
// for Eight. A terminal with 16 colours but only 64 pairs therefore gets Eight.
Palette PaletteFor(int colors, int pairs) {
  if (colors >= 16 && pairs > PairCount(Palette::Sixteen)) return Palette::Sixteen;
  if (colors >= 8 && pairs > PairCount(Palette::Eight)) return Palette::Eight;
  return Palette::Mono;
}

// Swaps bits 0 and 2 and keeps the bright bit: 12 has low bits 4, which become 1, plus 8 gives 9.
int TermColor(int pc) {
  static const int kLow[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kLow[pc & 7] + (pc & 8);
}

int PairCount(Palette p) {
  switch (p) {
    case Palette::Sixteen:
      return 16 * 8;
    case Palette::Eight:
      return 8 * 8 - 1;
    case Palette::Mono:
      break;
  }
  return 0;
}

// Sixteen: pair 1 + bg * 16 + fg. Eight: pair bg * 8 + (fg & 7), black on
// black (which would be pair 0, the terminal's own) drawn as a blank.
void PairColors(Palette p, int pair, int& fg, int& bg) {
  // Undoes the sum made in StyleOf: pair 31 gives 30 % 16 = 14 and 30 / 16 = 1, which TermColor
  // turns into 11 on 4.
  if (p == Palette::Sixteen) {
    fg = TermColor((pair - 1) % 16);
    bg = TermColor((pair - 1) / 16);
  } else {
    fg = TermColor(pair % 8);
    bg = TermColor(pair / 8);
  }
}

// Bit 7 of the attribute is dropped, so the background is 0 to 7. Attribute 0x1E is pair 1 + 16 +
// 14 = 31 in Sixteen, and bold pair 8 + 6 = 14 in Eight.
Style StyleOf(uint8_t attr, Palette p) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  Style s;
  switch (p) {
    case Palette::Sixteen:
      s.pair = 1 + bg * 16 + fg;
      break;
    case Palette::Eight:
      s.bold = fg >= 8;
      s.pair = bg * 8 + (fg & 7);
      if (s.pair == 0) {  // black on black; dark grey on black as light grey
        s.pair = 7;
        // Must be read before bold is cleared, as bold is what tells 0x08 (shown in pair 7) from
        // 0x00 (a blank).
        s.blank = !s.bold;
        s.bold = false;
      }
      break;
    case Palette::Mono:
      // Coloured backgrounds (buttons, fields, the cursor cell) in reverse
      // video; black text on them plain, coloured text (a button's hot
      // letter) underlined.
      s.reverse = bg != 0;
      s.bold = fg >= 8;
      s.underline = bg != 0 && (fg & 7) != 0 && (fg & 7) != bg;
      // Bold text in the background's own colour still counts as visible: 0x11 is a blank, 0x19 is
      // bold in reverse.
      s.blank = (fg & 7) == bg && !s.bold;
      break;
  }
  return s;
}

char32_t Glyph(uint8_t b) { return b == 0 ? U' ' : dos::kCp437ToUnicode[b]; }

char AsciiGlyph(uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return static_cast<char>(b);
  // Signs below the space: faces, suits, notes, arrows.
  static constexpr char kLow[] = " oo****o#o#*****><|!PS-|^v><L-^v";
  // 0x80..0xFF: accented letters as their plain letter, signs as the
  // nearest ASCII sign, lines and corners as - | +, shades and blocks as #.
  static constexpr char kHigh[] =
      "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"   // 0x80
      "aiounNao?--24!<>###|++++++|+++++"   // 0xA0
      "++++-++++++++-+++++++++++++#####"   // 0xC0
      "asGpSsutFOOd8fen=+><()/~o..vn2# ";  // 0xE0
  // The extra 1 is the closing NUL. A character added or lost in a table would shift the glyphs
  // after it, and stops the build here.
  static_assert(sizeof kLow == 0x20 + 1 && sizeof kHigh == 0x80 + 1);
  if (b < 0x20) return kLow[b];
  if (b == 0x7F) return '^';  // the house
  return kHigh[b - 0x80];
}

char AcsGlyph(uint8_t b) {
  // 0xB0..0xDF: shades, then lines, corners, tees and crosses (single and
  // double alike), then the blocks; the half blocks as the top and bottom
  // scan lines.
  static constexpr char kBox[] =
      "aaaxuuukkuxkjjjk"   // 0xB0 ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐
      "mvwtqnttmlvwtqnv"   // 0xC0 └┴┬├─┼╞╟╚╔╩╦╠═╬╧
      "vwwmmllnnjl0s00o";  // 0xD0 ╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀
  static_assert(sizeof kBox == 0x30 + 1);
  if (b >= 0xB0 && b <= 0xDF) return kBox[b - 0xB0];
  switch (b) {
    case 0x04:  // ♦
      return '`';
    case 0x07:  // •
    case 0xF9:  // ∙
    case 0xFA:  // ·
      return '~';
    case 0x10:  // ►
    case 0x1A:  // →
      return '+';
    case 0x11:  // ◄
    case 0x1B:  // ←
      return ',';
    case 0x18:  // ↑
    case 0x1E:  // ▲
      return '-';
    case 0x19:  // ↓
    case 0x1F:  // ▼
      return '.';
    case 0x9C:  // £
      return '}';
    case 0xE3:  // π
      return '{';
    case 0xF1:  // ±
      return 'g';
    case 0xF2:  // ≥
      return 'z';
    case 0xF3:  // ≤
      return 'y';
    case 0xF8:  // °
      return 'f';
    case 0xFE:  // ■
      return '0';
    default:
      return 0;
  }
}

namespace {

// The text colour is ignored because a blank shows none of it: a space with 0x07 counts, one with
// 0x17 does not.
bool BlankOnBlack(const Cell& c) {
  return (c.ch == ' ' || c.ch == 0 || c.ch == 0xFF) && (c.attr & 0x70) == 0;
}

// Each sequence starts with 0, so bold, underline or reverse from the cell before cannot carry
// over. In Sixteen, 0x1E gives 0;93;44.
std::string Sgr(uint8_t attr, Palette p) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  std::string s = "\x1b[0";
  switch (p) {
    case Palette::Sixteen: {
      int f = TermColor(fg);
      s += f >= 8 ? ";" + std::to_string(90 + f - 8) : ";" + std::to_string(30 + f);
      s += ";" + std::to_string(40 + TermColor(bg));
      break;
    }
    case Palette::Eight:
      if (fg >= 8) s += ";1";
      s += ";" + std::to_string(30 + TermColor(fg & 7));
      s += ";" + std::to_string(40 + TermColor(bg));
      break;
    case Palette::Mono: {
      Style st = StyleOf(attr, p);
      if (st.bold) s += ";1";
      if (st.underline) s += ";4";
      if (st.reverse) s += ";7";
      break;
    }
  }
  return s + "m";
}

// A terminfo string without its padding ("$<5>"), "" for none.
std::string Unpadded(const char* cap) {
  std::string s;
  if (cap == nullptr) return s;
  for (const char* c = cap; *c; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      const char* end = std::strchr(c, '>');
      if (end != nullptr) {
        // The loop's own step then passes the '>'. A "$<" that is never closed is copied as
        // ordinary text.
        c = end;
        continue;
      }
    }
    s += *c;
  }
  return s;
}

}  // namespace

LineSet MakeLineSet(const char* enacs, const char* smacs, const char* rmacs, const char* acsc) {
  LineSet set;
  set.enter = Unpadded(smacs);
  set.leave = Unpadded(rmacs);
  // A set that cannot be both entered and left is unusable, while an empty enable string is
  // accepted.
  if (set.enter.empty() || set.leave.empty() || acsc == nullptr) return LineSet{};
  set.enable = Unpadded(enacs);
  // The string is read as pairs of letter and character; an odd one at the end is ignored.
  for (const char* c = acsc; c[0] != '\0' && c[1] != '\0'; c += 2) {
    unsigned char letter = static_cast<unsigned char>(c[0]);
    unsigned char shown = static_cast<unsigned char>(c[1]);
    // The first test keeps the index inside chars; the second keeps control and non-ASCII bytes
    // out of the output.
    if (letter < 128 && shown >= 0x20 && shown < 0x7F) set.chars[letter] = static_cast<char>(shown);
  }
  return set;
}

std::string FinalScreen(const Cell* grid, Palette p, bool utf8, const LineSet* set) {
  int rows = kRows;
  auto row_blank = [&](int y) {
    for (int x = 0; x < kCols; ++x)
      if (!BlankOnBlack(grid[y * kCols + x])) return false;
    return true;
  };
  while (rows > 0 && row_blank(rows - 1)) --rows;

  std::string out;
  bool drawing = false;  // inside the line-drawing set
  auto leave = [&] {
    if (drawing) out += set->leave;
    drawing = false;
  };
  if (!utf8 && set != nullptr && rows > 0) out += set->enable;
  for (int y = 0; y < rows; ++y) {
    const Cell* row = grid + y * kCols;
    int cols = kCols;
    while (cols > 0 && BlankOnBlack(row[cols - 1])) --cols;
    // No attribute equals -1, so every row with cells sends its own colours after the reset that
    // ended the row before.
    int shown = -1;
    for (int x = 0; x < cols; ++x) {
      Style st = StyleOf(row[x].attr, p);
      if (row[x].attr != shown) {
        leave();  // a terminal may take SGR to leave the set as well
        out += Sgr(row[x].attr, p);
        shown = row[x].attr;
      }
      // A nonzero result implies that set is not null, which the next line and leave() rely on.
      char acs = utf8 || st.blank || set == nullptr ? 0 : AcsGlyph(row[x].ch);
      char drawn = acs != 0 ? set->chars[static_cast<unsigned char>(acs)] : 0;
      if (drawn != 0) {
        if (!drawing) out += set->enter;
        drawing = true;
        out += drawn;
        continue;
      }
      leave();
      if (st.blank)
        out += ' ';
      else if (utf8)
        dos::AppendUtf8(out, Glyph(row[x].ch));
      else
        out += AsciiGlyph(row[x].ch);
    }
    leave();
    if (shown >= 0) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

std::vector<std::string> TooSmallNotice(int cols, int rows, bool utf8) {
  std::ostringstream text;
  const char* times = utf8 ? " \u00d7 " : " x ";
  text << (utf8 ? "La ventana es demasiado peque\u00f1a: " : "La ventana es demasiado pequena: ")
       << "se necesitan " << kCols << times << kRows << " caracteres y hay " << cols << times
       << rows << ". "
       << (utf8 ? "Agrande la ventana (arrastrando su borde, o desde el men\u00fa del terminal) "
                  "y el programa seguir\u00e1 solo; en tmux quite la barra de estado (tmux set "
                  "status off) o cierre los paneles de al lado."
                : "Agrande la ventana (arrastrando su borde, o desde el menu del terminal) "
                  "y el programa seguira solo; en tmux quite la barra de estado (tmux set "
                  "status off) o cierre los paneles de al lado.");
  // Words are wrapped to the width, counted in characters (UTF-8 aware).
  std::istringstream words(text.str());
  std::vector<std::string> lines;
  std::string line, word;
  int line_len = 0;
  // Counts every byte except UTF-8 continuation bytes, so an ñ of two bytes is one column.
  auto length = [](const std::string& s) {
    int n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  while (words >> word) {
    int wl = length(word);
    if (line_len > 0 && line_len + 1 + wl > cols) {
      lines.push_back(line);
      line.clear();
      line_len = 0;
    }
    // Any line under way has been pushed by now, so the pieces stay in order: 25 characters at
    // width 10 give 10, 10 and a rest of 5. Without the test on cols, a width of 0 would never
    // shorten the word and the loop would not end.
    while (wl > cols && cols > 0) {  // a word longer than the whole width
      std::string head;
      int taken = 0;
      std::size_t i = 0;
      for (; i < word.size() && taken < cols; ++taken) {
        do head += word[i++];
        while (i < word.size() && (static_cast<unsigned char>(word[i]) & 0xC0) == 0x80);
      }
      lines.push_back(head);
      word.erase(0, i);
      wl -= cols;
    }
    if (line_len > 0) {
      line += ' ';
      ++line_len;
    }
    line += word;
    line_len += wl;
  }
  if (!line.empty()) lines.push_back(line);
  // A negative height skips the cut, since as a size it would become a huge number; otherwise the
  // last lines are lost first.
  if (rows >= 0 && static_cast<int>(lines.size()) > rows) lines.resize(rows);
  return lines;
}

}  // namespace pc::terminal
