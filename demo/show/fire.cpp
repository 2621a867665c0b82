// Fire (not built yet).
#include "demo/demo.hpp"

namespace vrk {

PartOutcome run_fire(Demo& /*demo*/) { return PartOutcome::finished; }

}  // namespace vrk
