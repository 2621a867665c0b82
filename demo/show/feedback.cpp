// Feedback (not built yet).
#include "demo/demo.hpp"

namespace vrk {

PartOutcome run_feedback(Demo& /*demo*/) { return PartOutcome::finished; }

}  // namespace vrk
