// The parts of the terminal host that need no terminal: reading key bytes,
// turning the emulated screen into a grid of character cells, and the bytes
// that bring a terminal from one grid to the next. The host itself
// (make_terminal_host in host/options.hpp) puts them on a real terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.hpp"
#include "host/present.hpp"

namespace vrk::terminal {

using Clock = std::chrono::steady_clock;

// A lone Escape byte is the Escape key when nothing follows it this soon;
// the bytes of one escape sequence arrive together, well within it.
constexpr auto kEscapeTimeout = std::chrono::milliseconds(30);

// Turns the bytes a terminal sends in raw mode into PC key texts: printable
// characters as themselves, Enter (CR or LF) as 13, Backspace (127 or 8) as 8,
// cursor, editing and function keys (in the usual xterm, VT220, rxvt and Linux
// console forms, with any modifiers ignored) as extended keys with the PC's
// scan code. Ctrl+C is no key: it asks the program to end.
class KeyDecoder {
 public:
  // Bytes read at `now`.
  void feed(std::string_view bytes, Clock::time_point now);
  // At `now`, decides a pending Escape whose timeout has passed.
  void settle(Clock::time_point now);
  // When the pending Escape is decided; Clock::time_point::max() when none waits.
  Clock::time_point deadline() const;
  // The keys decoded so far, oldest first; they are removed.
  std::deque<KeyText> take_keys();
  bool interrupted() const { return interrupted_; }

 private:
  void decode(bool timed_out);

  std::string pending_;
  Clock::time_point last_bytes_{};
  std::deque<KeyText> keys_;
  bool interrupted_ = false;
};

// The PC scan codes of the extended keys.
enum ScanCode : int {
  kScanShiftTab = 15,
  kScanF1 = 59,  // F1..F10 are 59..68
  kScanHome = 71,
  kScanUp = 72,
  kScanPageUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPageDown = 81,
  kScanInsert = 82,
  kScanDelete = 83,
};

// One character cell of the terminal: a glyph in ink on paper (0xRRGGBB).
struct Cell {
  char32_t glyph = U' ';
  uint32_t ink = 0;
  uint32_t paper = 0;
  bool operator==(const Cell&) const = default;
};

// The picture cell: its upper pixel in the ink, its lower pixel in the paper.
constexpr char32_t kUpperHalfBlock = U'\u2580';

struct Grid {
  int columns = 0;
  int rows = 0;
  std::vector<Cell> cells;  // row by row

  void reset(int new_columns, int new_rows) {
    columns = new_columns;
    rows = new_rows;
    cells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), Cell{});
  }
  Cell& at(int row, int column) { return cells[static_cast<size_t>(row) * columns + column]; }
  const Cell& at(int row, int column) const { return cells[static_cast<size_t>(row) * columns + column]; }
};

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

// Appends to `out` the bytes that turn the terminal's `shown` grid into `next`
// (of the same size): every cell when `full`, otherwise only the cells that
// differ, with cursor moves between them and colour changes only where the
// colour differs from the previous cell written. Autowrap must be off.
void encode_changes(const Grid& shown, const Grid& next, bool full, std::string& out);

// The Unicode character that shows a byte of the PC character set.
char32_t pc_character(uint8_t code);

}  // namespace vrk::terminal
