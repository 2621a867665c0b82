// What the three intro parts share: the moving pieces of title lettering
// (intro_motion records 1..12 and their table of glyph runs), the opaque glyph
// runs drawn straight into the frame buffer, the ends of the four thin lines,
// the key rule of the intro, and the frame of the squares intro split into its
// steps so each can be checked alone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "demo/demo.hpp"

namespace vrk {

// Every frame wait of the intro is made below this vsync_level.
constexpr int16_t kIntroWaitThreshold = 5;
// Colour 0 is the white background of the intro, so the CPU meter waits in white.
constexpr int16_t kIntroBackgroundGrey = 63;

// Escape ends an intro part with `quit`, Space with `skip_to_main`, both at once.
std::optional<PartOutcome> poll_intro_key(Demo& demo);

// One motion step of record `record`, every result stored in single precision:
// acceleration += jerk (only with_jerk), velocity += acceleration,
// position += velocity, screen_x = position rounded ties-to-even.
void step_intro_motion(Demo& demo, int record, bool with_jerk);

// Draws cells first_cell..last_cell of page_layout row `row` side by side, cell
// first_cell + j with its pixel (u, v) at (x + 16j + u, y + v - 1). Every pixel is
// written, 0 included, so a run is opaque; pixels outside x_min..x_max or
// y_min..y_max are skipped, never wrapped.
void draw_glyph_run(Demo& demo, int x, int y, int row, int first_cell, int last_cell, int x_min, int x_max, int y_min,
                    int y_max);

// The moving ends of the title picture's four thin lines, `length` + 1 pixels
// long: rows 12 and 142 from x rightwards, rows 52 and 182 from 320 - x
// leftwards, so a line that grows from the left is mirrored by one from the right.
void draw_line_ends(Machine& pc, int x, int length, int colour);

// A piece of title lettering: where record `record` starts when it slides in,
// and which glyph run it carries.
struct TitlePiece {
  int record;
  float position;
  float velocity;
  float acceleration;
  int y;
  int row;
  int first_cell;
  int last_cell;
};

// Records 1..6 carry title rows 1 and 2, records 7..12 title rows 3 and 4.
extern const std::array<TitlePiece, 12> kTitlePieces;

// Draws the runs of records first..last at their screen_x, in record order,
// clipped to the screen; after_run(record, x) draws what that piece needs on top.
template <typename AfterRun>
void draw_title_pieces(Demo& demo, int first_record, int last_record, AfterRun after_run) {
  for (int record = first_record; record <= last_record; ++record) {
    const TitlePiece& piece = kTitlePieces[static_cast<size_t>(record - 1)];
    const int x = demo.intro_motion[static_cast<size_t>(record)].screen_x;
    draw_glyph_run(demo, x, piece.y, piece.row, piece.first_cell, piece.last_cell, 0, kScreenWidth - 1, 0,
                   kScreenHeight - 1);
    after_run(record, x);
  }
}

// --- the squares intro ------------------------------------------------------

// The fire lives in work_buffer as fire_grid, 61 cells a row: cell (m, n),
// m and n = 1..61, is element 61m + n, so its neighbours are the elements 1 and
// 61 away, and rows 0 and 62 (never written, always 0) border it above and
// below. fire_copy holds the same cells kFireCopyStart elements further on.
constexpr int kFireSide = 61;
constexpr int kFireCopyStart = 4000;
inline int fire_grid(const Demo& demo, int m, int n) { return demo.grid_row_offset[m] + n; }
inline int fire_copy(const Demo& demo, int m, int n) { return kFireCopyStart + fire_grid(demo, m, n); }

// The squares intro's counters, all 0 before its start sets four of them.
struct SquaresCounters {
  int16_t square_cycles = 0;
  int16_t reveal_count = 0;
  int16_t plasma_rows = 0;
  int16_t wipe_row = 0;
  int16_t intro_wave_phase = 0;
  int16_t mask_clock = 0;
  int16_t bracket_colour = 0;
  int16_t bracket_previous = 0;
  int16_t bracket_timer = 0;
  int16_t bracket_period = 0;
};

// scratch_a and scratch_b, indices -64..139: the two sine waves of the plasma.
void fill_intro_waves(Demo& demo);
// The plasma's colour at (x, y) of its square (1..61) in wave phase `phase`.
int16_t intro_plasma_value(const Demo& demo, int x, int y, int phase);
// One frame of the squares intro up to its key poll: plasma, glyph mask, sparks,
// blur with cooling and display, magnification and the bracket highlight.
void draw_squares_frame(Demo& demo, SquaresCounters& counters);
// The blur in place, in row order, with the cooling through decay_table; shows
// each new cell in the middle square unless it is not yet revealed or wiped.
void blur_fire(Demo& demo, int reveal_count, int wipe_row);
// Every cell takes the copied value about a quarter of the way to the centre.
void magnify_fire(Demo& demo);

}  // namespace vrk
