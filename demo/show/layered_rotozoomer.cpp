// Layered rotozoomer (not built yet).
#include "demo/demo.hpp"

namespace vrk {

PartOutcome run_layered_rotozoomer(Demo& /*demo*/) { return PartOutcome::finished; }

}  // namespace vrk
