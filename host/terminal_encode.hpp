// Encoding the terminal's picture: the escape sequences and UTF-8 characters
// that bring a 24-bit colour terminal from one grid of cells to the next.
#pragma once

#include <string>

#include "host/terminal_grid.hpp"

namespace vrk::terminal {

// Appends to `out` the bytes that turn the terminal's `shown` grid into `next`
// (of the same size): every cell when `full`, otherwise only the cells that
// differ, with cursor moves between them and colour changes only where the
// colour differs from the previous cell written. Autowrap must be off.
void encode_changes(const Grid& shown, const Grid& next, bool full, std::string& out);

}  // namespace vrk::terminal
