// Plasma, second run: a full-width plasma unrolls from the top of the screen
// downwards, one row per frame, until it covers the screen after 199 frames. It
// plays there until frame 800 and then rolls back up, one row per frame, leaving
// black behind; after 1001 frames the screen fades out.
#include "demo/show/plasma_engine.hpp"

namespace vrk {

PartOutcome run_plasma_curtain(Demo& demo) {
  // Rows are added in frames 1..199 (the height never comes near the 320 limit)
  // and taken away from frame 801.
  return run_curtain(
      demo,
      CurtainRun{.palette = 2, .shape = 3, .frames = 1001, .grow_until = 200, .tallest = 320, .shrink_after = 800});
}

}  // namespace vrk
