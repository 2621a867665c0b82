// Boring introduction (not built yet).
#include "demo/demo.hpp"

namespace vrk {

PartOutcome run_boring_intro(Demo& /*demo*/) { return PartOutcome::finished; }

}  // namespace vrk
