// The colour settings (config.cpp).
#pragma once

struct CONFIG {
  char FillBgS, FillBgC, NumFg, NumBg, NumLn;
  char TxtBgN;  // background of a normal cell; text colour of an input field
  char TxtBgI;  // background of the highlighted cell
  char TxtFgN;  // text of a normal cell; background of an input field
  char TxtFgI;  // text of the highlighted cell
  char Printer;
  char PrintTo[80];
};
extern const CONFIG Config;
