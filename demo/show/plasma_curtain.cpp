// Plasma, second run: a full-width plasma unrolls from the top of the screen
// downwards, one row per frame, until it covers the screen after 199 frames. It
// plays there until frame 800 and then rolls back up, one row per frame, leaving
// black behind; after 1001 frames the screen fades out.
#include "demo/show/plasma_engine.hpp"

namespace vrk {

namespace {

constexpr int16_t kFrames = 1001;
constexpr int16_t kThreshold = 4;
constexpr int16_t kMeterGrey = 0;
constexpr int kPaletteMode = 2;
constexpr int kMode = 3;
constexpr int16_t kUnrollUntil = 200;  // frames 1..199 add a row
constexpr int16_t kRollUpAfter = 800;  // frames 801.. take one away

}  // namespace

PartOutcome run_plasma_curtain(Demo& demo) {
  set_plasma_palette(demo.pc, kPaletteMode);
  fill_plasma_tables(demo, kMode);
  PlasmaState state;
  state.panel_width = 319;

  while (state.run_frame < kFrames) {
    const ShowKey key = poll_show_key(demo);
    if (key == ShowKey::escape) return PartOutcome::quit;
    if (key == ShowKey::space) break;
    ++state.run_frame;
    if (state.run_frame < kUnrollUntil) ++state.panel_height;
    if (state.run_frame > kRollUpAfter) {
      --state.panel_height;
      // Erases the row below the shrinking plasma; rows above the screen are clipped.
      demo.pc.fill_box(0, state.panel_height - 2, 319, state.panel_height + 1, 0);
    }
    draw_plasma(demo, state, kMode, state.panel_width, state.panel_height, 0, 0);
    metered_frame_wait(demo.pacing, kThreshold, kMeterGrey);
  }
  return finish_plasma_run(demo);
}

}  // namespace vrk
