// Plasma, rising panel (not built yet).
#include "demo/demo.hpp"

namespace vrk {

PartOutcome run_plasma_rising_panel(Demo& /*demo*/) { return PartOutcome::finished; }

}  // namespace vrk
