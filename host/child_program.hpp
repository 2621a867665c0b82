// A program of this system started by another (the demo's end screen starts
// the note reader): the two share one fate. Signals meant to end the starter
// reach the started program too, a stop from outside stops both and a
// continue continues both, and the starter waits for the started program
// before it ends.
#pragma once

#include <string>
#include <vector>

namespace vrk {

struct ChildEnd {
  // The started program's exit status, or 128 + the signal that ended it.
  int status = 0;
  // The first signal that would have ended the starter (SIGINT, SIGTERM,
  // SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2) received while it waited and
  // passed on; 0 when none came.
  int signal = 0;
};

// Runs the program at `path` with `arguments` and waits for it. `inherited`,
// when not -1, is a descriptor that the started program keeps (a recording's
// pipe). Status 127 when the program cannot be started.
ChildEnd run_child_program(const std::string& path, const std::vector<std::string>& arguments, int inherited);

}  // namespace vrk
