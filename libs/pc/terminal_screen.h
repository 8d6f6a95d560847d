// How the grid looks on a terminal: colours, glyphs, the final screen left
// behind on exit and the notice for a window too small. Pure: no terminal
// is touched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/pc.h"

namespace pc::terminal {

// What the terminal can show: no colours, 8 colours (bright text through
// bold) or 16 colours.
enum class Palette { Mono, Eight, Sixteen };
Palette PaletteFor(int colors, int pairs);

// The terminal's (curses and ANSI) number of a PC colour 0..15: the PC has
// blue at 1 and red at 4, the terminal the other way round.
int TermColor(int pc);

// How one cell attribute is drawn.
struct Style {
  int pair = 0;            // colour pair, from 1; 0 without colours
  bool bold = false;       // bright text on an 8-colour terminal
  bool reverse = false;    // a coloured background without colours
  bool underline = false;  // coloured text on a coloured background, without colours
  bool blank = false;      // the glyph cannot be seen: draw a blank
};
Style StyleOf(uint8_t attr, Palette p);
// The pairs StyleOf uses are 1..PairCount(p); the colours of pair n.
int PairCount(Palette p);
void PairColors(Palette p, int pair, int& fg, int& bg);

// The glyph of a code page 437 byte (0 as a blank), never a control
// character; without UTF-8 an ASCII look-alike.
char32_t Glyph(uint8_t b);
char AsciiGlyph(uint8_t b);

// Without UTF-8, the character of the terminal's line-drawing set nearest to
// a byte, named by its letter in terminfo's acsc ('l' for the upper left
// corner, 'q' for the horizontal line...), or 0 where the set has nothing
// near: every line, corner, tee, cross, shade and block, double lines drawn
// single, and a few signs (arrows, degree, plus-minus, bullet, pound, pi).
// A byte the terminal's set lacks is drawn as its AsciiGlyph.
char AcsGlyph(uint8_t b);

// A terminal's line-drawing set for text written outside curses: what
// enables it once, enters and leaves it, and the character terminfo's acsc
// gives each line-drawing letter (0 where the terminal has none).
struct LineSet {
  std::string enable, enter, leave;
  char chars[128] = {};
};
// The set from the terminfo strings enacs, smacs, rmacs and acsc (each may
// be null); empty, with no characters, without smacs, rmacs or acsc.
LineSet MakeLineSet(const char* enacs, const char* smacs, const char* rmacs, const char* acsc);

// The grid as text for a terminal's normal screen, with SGR colours; rows
// and row ends that are blank on black are left out. Ends with the
// attributes reset. Without UTF-8, lines and blocks go out in `set` where it
// has them, everything else as ASCII.
std::string FinalScreen(const Cell* grid, Palette p, bool utf8, const LineSet* set = nullptr);

// The notice for a window of cols x rows, in lines of at most cols
// characters (and at most rows lines).
std::vector<std::string> TooSmallNotice(int cols, int rows, bool utf8);

}  // namespace pc::terminal
