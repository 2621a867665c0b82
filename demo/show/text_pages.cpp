// Zooming text pages (not built yet).
#include "demo/demo.hpp"

namespace vrk {

PartOutcome run_text_pages(Demo& /*demo*/) { return PartOutcome::finished; }

}  // namespace vrk
