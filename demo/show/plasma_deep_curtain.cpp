// Plasma deep curtain (not built yet).
#include "demo/demo.hpp"

namespace vrk {

PartOutcome run_plasma_deep_curtain(Demo& /*demo*/) { return PartOutcome::finished; }

}  // namespace vrk
