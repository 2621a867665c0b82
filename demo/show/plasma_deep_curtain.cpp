// Plasma, third run: the curtain movement again with a nested-lookup formula in
// a dim violet palette. The plasma unrolls from the top over the first 199
// frames, plays, and from frame 601 rolls back up to leave a black screen; after
// 801 frames the screen fades out.
#include "demo/show/plasma_engine.hpp"

namespace vrk {

namespace {

constexpr int16_t kFrames = 801;
constexpr int16_t kThreshold = 4;
constexpr int16_t kMeterGrey = 0;
constexpr int kMode = 4;
// The rectangle keeps growing to 299 rows below the top (clipped at row 199)
// and shrinks from frame 501, so the visible roll-up starts at frame 601.
constexpr int16_t kGrowUntil = 300;
constexpr int16_t kTallest = 320;
constexpr int16_t kShrinkAfter = 500;

}  // namespace

PartOutcome run_plasma_deep_curtain(Demo& demo) {
  set_plasma_palette(demo.pc, kMode);
  fill_plasma_tables(demo, kMode);
  PlasmaState state;
  state.panel_width = 319;

  while (state.run_frame < kFrames) {
    const ShowKey key = poll_show_key(demo);
    if (key == ShowKey::escape) return PartOutcome::quit;
    if (key == ShowKey::space) break;
    ++state.run_frame;
    if (state.run_frame < kGrowUntil && state.panel_height < kTallest) ++state.panel_height;
    if (state.run_frame > kShrinkAfter) {
      --state.panel_height;
      demo.pc.fill_box(0, state.panel_height - 2, 319, state.panel_height + 1, 0);
    }
    draw_plasma(demo, state, kMode, state.panel_width, state.panel_height, 0, 0);
    metered_frame_wait(demo.pacing, kThreshold, kMeterGrey);
  }
  return finish_plasma_run(demo);
}

}  // namespace vrk
