// Rotozoomer (not built yet).
#include "demo/demo.hpp"

namespace vrk {

PartOutcome run_rotozoomer(Demo& /*demo*/) { return PartOutcome::finished; }

}  // namespace vrk
