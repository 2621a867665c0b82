// The motion records, glyph runs and thin lines that the title intro builds its
// picture with and the boring introduction takes it apart with.
#include "demo/intro/intro_shared.hpp"

namespace vrk {

// Starts of the pieces (the single-precision reals nearest to the written
// decimals): each piece decelerates from the right and stops where its velocity
// reaches 0, which the rounding of these values decides.
const std::array<TitlePiece, 12> kTitlePieces = {{
    {1, 320, -3, 0.014f, 16, 1, 1, 7},
    {2, 651, -4, 0.0148f, 16, 1, 8, 11},
    {3, 951, -5, 0.01625f, 16, 1, 12, 12},
    {4, 1157, -6, 0.0189f, 16, 1, 13, 17},
    {5, 831, -5, 0.015f, 32, 2, 1, 6},
    {6, 1109, -6, 0.018f, 32, 2, 7, 17},
    {7, 320, -3, 0.014f, 147, 3, 1, 8},
    {8, 599, -4, 0.0169f, 147, 3, 9, 15},
    {9, 442, -4, 0.018f, 163, 4, 1, 7},
    {10, 669, -5, 0.0224f, 163, 4, 8, 8},
    {11, 888, -6, 0.0236f, 163, 4, 9, 14},
    {12, 1200, -7, 0.025f, 163, 4, 15, 20},
}};

std::optional<PartOutcome> poll_intro_key(Demo& demo) {
  switch (poll_show_key(demo)) {
    case ShowKey::escape:
      return PartOutcome::quit;
    case ShowKey::space:
      return PartOutcome::skip_to_main;
    case ShowKey::none:
      break;
  }
  return std::nullopt;
}

void step_intro_motion(Demo& demo, int record, bool with_jerk) {
  IntroMotion& motion = demo.intro_motion[static_cast<size_t>(record)];
  if (with_jerk) motion.acceleration = store_float(static_cast<double>(motion.acceleration) + motion.jerk);
  motion.velocity = store_float(static_cast<double>(motion.velocity) + motion.acceleration);
  motion.position = store_float(static_cast<double>(motion.position) + motion.velocity);
  motion.screen_x = round16(motion.position);
}

void draw_glyph_run(Demo& demo, int x, int y, int row, int first_cell, int last_cell, int x_min, int x_max, int y_min,
                    int y_max) {
  for (int cell = first_cell, j = 0; cell <= last_cell; ++cell, ++j) {
    const int slot = demo.page_layout(row, cell);
    for (int v = 1; v <= kGlyphSize; ++v) {
      const int pixel_y = y + v - 1;
      if (pixel_y < y_min || pixel_y > y_max) continue;
      for (int u = 1; u <= kGlyphSize; ++u) {
        const int pixel_x = x + 16 * j + u;
        if (pixel_x < x_min || pixel_x > x_max) continue;
        demo.pc.poke(kScreenWidth * pixel_y + pixel_x, demo.glyph_store(slot, u, v));
      }
    }
  }
}

void draw_line_ends(Machine& pc, int x, int length, int colour) {
  pc.draw_line(x, 12, x + length, 12, colour);
  pc.draw_line(x, 142, x + length, 142, colour);
  pc.draw_line(320 - x, 52, 320 - x - length, 52, colour);
  pc.draw_line(320 - x, 182, 320 - x - length, 182, colour);
}

}  // namespace vrk
