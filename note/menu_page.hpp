// The section menu page: its row colours, which the reader sets itself because
// the row colour file has no entry for the menu, and which the note compiler
// checks the menu's source against.
#pragma once

#include <array>
#include <cstdint>

namespace vrk {

// The colour band of each of the ten menu rows (row colour = 16 x band): red,
// grey, yellow, green, blue, cyan, grey, grey, grey, green.
constexpr std::array<uint8_t, 10> kMenuRowBands = {1, 0, 4, 2, 3, 6, 0, 0, 0, 2};

}  // namespace vrk
