// Composing the terminal's picture: the emulated screen as a grid of cells.
// Text screens become text (mode 0's cells, and mode 12's picture read back as
// text when it holds nothing but printed characters); pictures become
// upper-half-block characters, the upper pixel in the foreground colour and
// the lower in the background, scaled by area averaging to the largest 4:3
// area of the terminal.
#pragma once

#include <cstdint>

#include "common/screen.hpp"
#include "host/present.hpp"
#include "host/terminal_grid.hpp"

namespace vrk::terminal {

// Where the picture goes in a grid of columns x rows: width x height pixels
// (two pixel rows per cell row), the largest area of the display's 4:3 shape,
// centred. `cell_aspect` is a cell's height over its width (2 on most terminals).
struct PictureArea {
  int width = 0;
  int height = 0;   // even: whole cell rows
  int left = 0;     // first column
  int top_row = 0;  // first cell row
};
PictureArea fit_picture(int columns, int rows, double cell_aspect);

// The screen as text where it is text: the cells of mode 0 (80x25, attribute
// colours through the palette), or mode 12's 80x30 cells when every 8x16 cell
// of the picture is a glyph of the character set in one colour on colour 0,
// which is how the programs print there. False for anything else.
bool read_screen_text(const Screen& screen, Grid& text);

// Builds the terminal's grid for the screen: text screens as text, centred (a
// text taller than the terminal loses its blank bottom rows first, then its top
// rows); pictures as half blocks, scaled by area averaging to fit_picture.
class Composer {
 public:
  void compose(const Screen& screen, int columns, int rows, double cell_aspect, Grid& grid);

 private:
  Grid text_;
  RgbImage native_;
  RgbImage scaled_;
};

// The Unicode character that shows a byte of the PC character set.
char32_t pc_character(uint8_t code);

}  // namespace vrk::terminal
