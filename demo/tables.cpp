// Tables that more than one part fills the same way: the start-up contents of
// decay_table and the texture wrap tables of the two rotozoomers.
#include <algorithm>

#include "demo/demo.hpp"

namespace vrk {

// Integer division: entries 0..15 are 0, and a cooling step through the table
// takes a quarter of a sum of four neighbours, less 3.
void fill_start_up_decay_table(Demo& demo) {
  for (int i = 0; i <= 1024; ++i) demo.decay_table[i] = static_cast<int16_t>(std::max(0, i / 4 - 3));
}

// Both divisions truncate toward zero, which the two formulas rely on to give
// n mod period for negative n and 1..period for positive n.
void fill_wrap_table(ScratchTable& table, int period) {
  for (int n = -1024; n <= -1; ++n) table[n] = static_cast<int16_t>(n - ((n - (period - 1)) / period) * period);
  for (int n = 0; n <= 1024; ++n) table[n] = static_cast<int16_t>(n - ((n - 1) / period) * period);
}

}  // namespace vrk
