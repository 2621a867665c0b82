// Squares intro (not built yet).
#include "demo/demo.hpp"

namespace vrk {

void compute_squares_tables(Demo& /*demo*/) {}

PartOutcome run_squares_intro(Demo& /*demo*/) { return PartOutcome::finished; }

}  // namespace vrk
