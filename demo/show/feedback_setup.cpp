// Feedback set-up: the screen stays black while the tables are computed, then
// the display switches to 320x100 with each row at double height, the palette
// turns into a grey ramp, and for a moment the font's white star shows in the
// top-left corner, replaced by a copy twice its size. The first frame of the
// effect overwrites it.
#include <algorithm>
#include <cmath>

#include "demo/demo.hpp"

namespace vrk {

namespace {

constexpr int kTextPage = 2;
constexpr int kTallRows = 3;  // maximum scan line 3: rows 0..99, each shown twice as tall
constexpr int kFeedbackBufferLast = 32000;
constexpr int16_t kStarColour = 255;

// The star sprite: the 8x8 "*" glyph printed in the top-left corner, read back,
// redrawn at double size one pixel right and down, and read back again. Row 0
// and column 0 of the table are 0, so row 1 and column 1 of the sprite stay 0.
void build_star_pattern(Machine& pc, FeedbackTables& feedback) {
  IndexedArray2D<int16_t, 0, 16, 0, 16>& star = feedback.star_pattern;
  pc.set_text_colour(kStarColour);
  pc.set_cursor(1, 1);
  pc.print_line("*");
  for (int r = 1; r <= 8; ++r)
    for (int q = 1; q <= 8; ++q) star(r, q) = pc.read_pixel(q - 1, r - 1);
  pc.clear_screen();
  for (int r = 1; r <= 16; ++r)
    for (int q = 1; q <= 16; ++q) pc.plot_pixel(q, r, star(r / 2, q / 2));
  for (int r = 1; r <= 16; ++r)
    for (int q = 1; q <= 16; ++q) star(r, q) = pc.read_pixel(q, r);
}

}  // namespace

void prepare_feedback(Demo& demo, FeedbackTables& feedback) {
  Machine& pc = demo.pc;
  load_text_page(pc, demo.glyph_store, demo.page_layout, kTextPage);
  for (int band = 0; band < 3; ++band)
    render_layout_row(demo.glyph_store, demo.page_layout, demo.work_buffer, band + 1, band);
  pc.set_max_scan_line(kTallRows);
  demo.feedback_buffer = DynamicArray<int16_t>(kFeedbackBufferLast);
  for (int i = -1024; i <= 1024; ++i) {
    demo.scratch_a[i] = round16(std::sin(i / 35.0) * 10);
    demo.scratch_b[i] = round16(std::cos(i / 21.0) * 10);
    demo.scratch_c[i] = round16(std::sin(i / 7.0) * 10);
  }
  for (int i = -100; i <= 100; ++i) feedback.row_offset[i] = static_cast<int16_t>(320 * i);
  // i / 7 is never an odd multiple of one half, so no tie decides these.
  for (int i = -159; i <= 160; ++i) feedback.zoom_shift_x[i] = round16(i / 7.0);
  for (int i = -49; i <= 49; ++i) feedback.zoom_shift_y[i] = feedback.row_offset[feedback.zoom_shift_x[i]];
  fill_start_up_decay_table(demo);
  for (int i = 0; i <= 255; ++i) pc.set_dac_entry(i, i / 4, i / 4, i / 4);
  build_star_pattern(pc, feedback);
  feedback.frame = 0;
  feedback.wave_step = 1;
  feedback.wave_phase = -256;
  for (int i = 1; i <= 4; ++i) {
    feedback.orbit_x_period[i] = static_cast<int16_t>(floor_int(static_cast<double>(pc.random_unit()) * 20 + 10));
    feedback.orbit_y_period[i] = static_cast<int16_t>(floor_int(static_cast<double>(pc.random_unit()) * 20 + 10));
    feedback.orbit_x_radius[i] = static_cast<int16_t>(floor_int(static_cast<double>(pc.random_unit()) * 40 + 40));
    feedback.orbit_y_radius[i] = static_cast<int16_t>(floor_int(static_cast<double>(pc.random_unit()) * 20 + 20));
  }
}

}  // namespace vrk
