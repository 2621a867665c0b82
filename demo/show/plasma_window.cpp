// Plasma, fourth run: a 3x3 window of plasma in the screen centre opens
// sideways to 257 columns, then upwards and downwards to 177 rows, and plays.
// From frame 601 it closes sideways and then vertically, black lines erasing
// the edges it leaves, back to a 3x3 spot; after 1000 frames the screen fades out.
#include "demo/show/plasma_engine.hpp"

namespace vrk {

namespace {

constexpr int16_t kFrames = 1000;
constexpr int16_t kThreshold = 4;
constexpr int kPalette = 2;
constexpr int kShape = 2;
constexpr int16_t kCentreX = 159;
constexpr int16_t kCentreY = 99;
constexpr int16_t kOpenWideUntil = 128;  // frames 1..127 widen
constexpr int16_t kOpenTallUntil = 215;  // frames 128..214 heighten
constexpr int16_t kCloseWideAfter = 600;
constexpr int16_t kCloseTallAfter = 759;

}  // namespace

PartOutcome run_plasma_window(Demo& demo) {
  Machine& pc = demo.pc;
  set_plasma_palette(pc, kPalette);
  fill_plasma_tables(demo, kShape);
  PlasmaState state;
  state.panel_x = kCentreX;
  state.panel_y = kCentreY;
  state.panel_width = 2;
  state.panel_height = 2;

  while (state.run_frame < kFrames) {
    const ShowKey key = poll_show_key(demo);
    if (key == ShowKey::escape) return PartOutcome::quit;
    if (key == ShowKey::space) break;
    ++state.run_frame;
    const int16_t f = state.run_frame;
    if (f < kOpenWideUntil) {
      state.panel_width += 2;
      --state.panel_x;
    }
    if (f > kOpenWideUntil - 1 && f < kOpenTallUntil) {
      state.panel_height += 2;
      --state.panel_y;
    }
    // The plasma is drawn one row below its rectangle, so the lines that erase
    // the edges it leaves sit on the rows it covers.
    if (f > kCloseWideAfter && state.panel_x != kCentreX) {
      state.panel_width -= 2;
      ++state.panel_x;
      const int bottom = state.panel_y + state.panel_height + 1;
      pc.draw_line(state.panel_x - 1, state.panel_y + 1, state.panel_x - 1, bottom, 0);
      const int right = state.panel_x + state.panel_width + 1;
      pc.draw_line(right, state.panel_y + 1, right, bottom, 0);
    }
    if (f > kCloseTallAfter && state.panel_y != kCentreY) {
      state.panel_height -= 2;
      ++state.panel_y;
      pc.draw_line(state.panel_x, state.panel_y, state.panel_x + 2, state.panel_y, 0);
      const int below = state.panel_y + state.panel_height + 2;
      pc.draw_line(state.panel_x, below, state.panel_x + 2, below, 0);
    }
    draw_plasma(demo, state, kShape, state.panel_width, state.panel_height, state.panel_x, state.panel_y);
    metered_frame_wait(demo.pacing, kThreshold, kShowMeterGrey);
  }
  finish_part(demo);
  return PartOutcome::finished;
}

}  // namespace vrk
