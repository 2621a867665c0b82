// Encoding the terminal's picture: the escape sequences and UTF-8 characters
// that bring a terminal from one grid of cells to the next, in 24-bit colour
// or, for a terminal that does not take it, in the 256-colour palette.
#pragma once

#include <cstdint>
#include <string>

#include "host/terminal_grid.hpp"

namespace vrk::terminal {

enum class Colours { rgb24, palette256 };

// The index in the 256-colour palette nearest to `rgb` (0xRRGGBB), among the
// 6x6x6 colour cube (16..231) and the grey ramp (232..255); the first 16 are
// left out, as every terminal sets them its own way. The colour counts at the
// VGA's 6 bits a component, through a table made once.
int palette256_index(uint32_t rgb);
// The colour of a palette index from 16 to 255.
uint32_t palette256_rgb(int index);
// `grid` with every colour replaced by its nearest palette colour, so that
// cells that look the same in the palette compare equal.
void reduce_to_palette256(Grid& grid);

// Appends to `out` the bytes that turn the terminal's `shown` grid into `next`
// (of the same size): every cell when `full`, otherwise only the cells that
// differ, with cursor moves between them and colour changes only where the
// colour differs from the previous cell written. Autowrap must be off.
void encode_changes(const Grid& shown, const Grid& next, bool full, std::string& out, Colours colours = Colours::rgb24);

}  // namespace vrk::terminal
