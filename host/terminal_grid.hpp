// The terminal host's picture: a grid of character cells, each a glyph in a
// foreground colour on a background colour. The composer fills one from the
// emulated screen; the encoder writes the bytes from one grid to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vrk::terminal {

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

}  // namespace vrk::terminal
