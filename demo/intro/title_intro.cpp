// Title intro (not built yet).
#include "demo/demo.hpp"

namespace vrk {

PartOutcome run_title_intro(Demo& /*demo*/) { return PartOutcome::finished; }

}  // namespace vrk
