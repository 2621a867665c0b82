// Plasma, first run: a 201x131 panel of dithered plasma, in which neighbouring
// pixels sample the tables 128 entries apart in a checkerboard, rises from below
// the screen, slows down and comes to rest near the top centre. From frame 501
// it slides down and out of the screen; after 600 frames the picture fades out.
#include "demo/show/plasma_engine.hpp"

namespace vrk {

namespace {

constexpr int16_t kFrames = 600;
constexpr int16_t kThreshold = 5;
constexpr int kPalette = 1;
constexpr int kShape = 1;
constexpr int16_t kPanelWidth = 200;
constexpr int16_t kPanelHeight = 130;
constexpr int16_t kPanelLeft = 60;
constexpr int16_t kPanelRight = 260;
constexpr int16_t kLowestToClearBelow = 70;  // from here on the strip under the panel is cleared

}  // namespace

PartOutcome run_plasma_rising_panel(Demo& demo) {
  set_plasma_palette(demo.pc, kPalette);
  fill_plasma_tables(demo, kShape);
  PlasmaState state;
  state.panel_x = kPanelLeft;
  state.panel_velocity = -6.3f;
  state.panel_accel = 0.0f;
  state.panel_gain = 1.0f;
  state.panel_position = 500.0f;
  state.panel_y = 500;

  while (state.run_frame < kFrames) {
    const ShowKey key = poll_show_key(demo);
    if (key == ShowKey::escape) return PartOutcome::quit;
    if (key == ShowKey::space) break;
    ++state.run_frame;
    update_panel_motion(state);
    draw_plasma(demo, state, kShape, kPanelWidth, kPanelHeight, state.panel_x, state.panel_y);
    // The plasma is drawn one row below its rectangle: the strips above and
    // below it erase what a faster-moving panel left behind.
    if (state.panel_y <= kLowestToClearBelow)
      clear_rect(demo.pc, kPanelLeft, state.panel_y + 132, kPanelRight, state.panel_y + 134);
    metered_frame_wait(demo.pacing, kThreshold, kShowMeterGrey);
    if (state.panel_y >= 0) clear_rect(demo.pc, kPanelLeft, state.panel_y - 2, kPanelRight, state.panel_y);
  }
  finish_part(demo);
  return PartOutcome::finished;
}

}  // namespace vrk
