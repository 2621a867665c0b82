// The note viewers vrknote and vrknote8: one set of sources, two entry procedures.
#pragma once

#include "common/machine.hpp"

namespace vrk {

void run_note_viewer(Machine& pc);
void run_sectioned_viewer(Machine& pc);

}  // namespace vrk
