#include "terminal_screen.h"

#include <sstream>

namespace pc::terminal {

Palette PaletteFor(int colors, int pairs) {
  if (colors >= 16 && pairs > PairCount(Palette::Sixteen)) return Palette::Sixteen;
  if (colors >= 8 && pairs > PairCount(Palette::Eight)) return Palette::Eight;
  return Palette::Mono;
}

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
  if (p == Palette::Sixteen) {
    fg = TermColor((pair - 1) % 16);
    bg = TermColor((pair - 1) / 16);
  } else {
    fg = TermColor(pair % 8);
    bg = TermColor(pair / 8);
  }
}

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
        s.blank = !s.bold;
        s.bold = false;
      }
      break;
    case Palette::Mono:
      s.reverse = bg != 0;
      s.bold = fg >= 8;
      s.blank = (fg & 7) == bg && !s.bold;
      break;
  }
  return s;
}

char32_t Glyph(uint8_t b) { return b == 0 ? U' ' : kCp437ToUnicode[b]; }

char AsciiGlyph(uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return static_cast<char>(b);
  // 0x80..0xAF: accented letters and signs, each as its plain letter.
  static const char kHigh[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?++24!<>";
  if (b >= 0x80 && b < 0xB0) return kHigh[b - 0x80];
  if (b == 0xB3 || b == 0xBA) return '|';
  if (b == 0xC4 || b == 0xCD) return '-';
  if (b >= 0xB4 && b <= 0xDA) return '+';
  if (b >= 0xDB && b <= 0xDF) return '#';
  if (b >= 0xB0 && b <= 0xB2) return '#';
  if (b == 0xF8) return 'o';
  if (b == 0 || b == 0xFF) return ' ';
  return '.';
}

void AppendUtf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

bool BlankOnBlack(const Cell& c) {
  return (c.ch == ' ' || c.ch == 0 || c.ch == 0xFF) && (c.attr & 0x70) == 0;
}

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
    case Palette::Mono:
      if (fg >= 8) s += ";1";
      if (bg != 0) s += ";7";
      break;
  }
  return s + "m";
}

}  // namespace

std::string FinalScreen(const Cell* grid, Palette p, bool utf8) {
  int rows = kRows;
  auto row_blank = [&](int y) {
    for (int x = 0; x < kCols; ++x)
      if (!BlankOnBlack(grid[y * kCols + x])) return false;
    return true;
  };
  while (rows > 0 && row_blank(rows - 1)) --rows;

  std::string out;
  for (int y = 0; y < rows; ++y) {
    const Cell* row = grid + y * kCols;
    int cols = kCols;
    while (cols > 0 && BlankOnBlack(row[cols - 1])) --cols;
    int shown = -1;
    for (int x = 0; x < cols; ++x) {
      Style st = StyleOf(row[x].attr, p);
      if (row[x].attr != shown) {
        out += Sgr(row[x].attr, p);
        shown = row[x].attr;
      }
      if (st.blank)
        out += ' ';
      else if (utf8)
        AppendUtf8(out, Glyph(row[x].ch));
      else
        out += AsciiGlyph(row[x].ch);
    }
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
       << rows << ".";
  // Words are wrapped to the width, counted in characters (UTF-8 aware).
  std::istringstream words(text.str());
  std::vector<std::string> lines;
  std::string line, word;
  int line_len = 0;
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
  if (rows >= 0 && static_cast<int>(lines.size()) > rows) lines.resize(rows);
  return lines;
}

}  // namespace pc::terminal
