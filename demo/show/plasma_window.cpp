// Plasma window (not built yet).
#include "demo/demo.hpp"

namespace vrk {

PartOutcome run_plasma_window(Demo& /*demo*/) { return PartOutcome::finished; }

}  // namespace vrk
