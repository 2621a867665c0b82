// The boundary between the programs and the hosts they run on.
//
// A host implements the interface the emulated PC calls (common/host_interface.hpp:
// show the picture, pace the retrace, hand over keys, tell the time, start a
// program); a program's main gives its entry procedure to run_with_host, which
// picks the host (headless, window or terminal) from the command line. The
// programs see nothing of host/ but this header.
#pragma once

#include "common/host_interface.hpp"

namespace vrk {

// The entry procedure of a program: it gets the machine through the host it runs on.
class Machine;
using ProgramEntry = void (*)(Machine& machine);

// Parses the host options of the command line, builds the chosen host and the machine,
// runs `entry` and returns the exit status. `program` is the program's name ("vrkdemo").
int run_with_host(int argc, char** argv, const char* program, ProgramEntry entry);

}  // namespace vrk
