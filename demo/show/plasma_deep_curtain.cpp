// Plasma, third run: the curtain movement again with a nested-lookup formula in
// a dim violet palette. The plasma unrolls from the top over the first 199
// frames, plays, and from frame 601 rolls back up to leave a black screen; after
// 801 frames the screen fades out.
#include "demo/show/plasma_engine.hpp"

namespace vrk {

PartOutcome run_plasma_deep_curtain(Demo& demo) {
  // The rectangle keeps growing to 299 rows below the top (clipped at row 199)
  // and shrinks from frame 501, so the visible roll-up starts at frame 601.
  return run_curtain(
      demo,
      CurtainRun{.palette = 4, .shape = 4, .frames = 801, .grow_until = 300, .tallest = 320, .shrink_after = 500});
}

}  // namespace vrk
