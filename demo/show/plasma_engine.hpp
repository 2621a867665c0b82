// The table-driven plasma engine behind four runs of the main show: three
// palettes, four shapes of sine tables in scratch_a/b/c, and a drawing routine
// that computes every pixel of a rectangle from a few nested lookups offset by
// an animation phase.
#pragma once

#include <cstdint>

#include "demo/demo.hpp"

namespace vrk {

// The state of one plasma run, reset by each run's set-up.
struct PlasmaState {
  int16_t plasma_phase = 0;  // t: +1 per draw, back to 0 at the shape's period
  int16_t plasma_clock = 0;  // u: +1 per draw
  int16_t run_frame = 0;
  // The rectangle: columns panel_x..panel_x + panel_width, rows panel_y..panel_y + panel_height.
  int16_t panel_x = 0;
  int16_t panel_y = 0;
  int16_t panel_width = 0;
  int16_t panel_height = 0;
  // The first run's panel motion.
  float panel_position = 0;
  float panel_velocity = 0;
  float panel_accel = 0;
  float panel_gain = 0;
};

// Writes all 256 palette entries of palette 1, 2 or 4.
void set_plasma_palette(Machine& pc, int palette);

// Fills the ranges of scratch_a/b/c that shape 1..4 reads; other entries keep their values.
void fill_plasma_tables(Demo& demo, int shape);

// Draws one frame of shape 1..4 into columns x..x + width and rows y..y + height,
// clipped to columns 1..319 and rows 0..199 (shapes 1 and 2 one row lower), and
// advances plasma_phase and plasma_clock.
void draw_plasma(Demo& demo, PlasmaState& state, int shape, int16_t width, int16_t height, int16_t x, int16_t y);

// One frame of the first run's panel motion; sets panel_y.
void update_panel_motion(PlasmaState& state);

// Writes colour 0 over rows y1..y2, columns x1..x2; rows that would not lie
// wholly inside the 64 KiB of frame-buffer memory are skipped.
void clear_rect(Machine& pc, int x1, int y1, int x2, int y2);

// The curtain movement of the second and third runs: a full-width plasma whose
// height grows by one row a frame while the frame is below `grow_until` (and the
// height below `tallest`), then shrinks by one row a frame after `shrink_after`,
// a black box erasing the row below it. The drawing is clipped at row 199.
struct CurtainRun {
  int palette;  // 1, 2 or 4
  int shape;    // 1..4
  int16_t frames;
  int16_t grow_until;
  int16_t tallest;
  int16_t shrink_after;
};
PartOutcome run_curtain(Demo& demo, const CurtainRun& run);

}  // namespace vrk
