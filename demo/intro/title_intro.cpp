// Title intro: a black screen brightens to white, then four thin dark lines grow
// across it, two from the left and two from the right, slowing down as they go.
// Four rows of title lettering slide in from the right in pieces that
// decelerate and stop, two rows at the top and two at the bottom. Three square
// outlines darken into view between them, and a shaded ring and stroke fade in
// inside the right-hand square. The picture stays for the squares intro.
#include "demo/demo.hpp"
#include "demo/intro/intro_shared.hpp"

namespace vrk {

namespace {

constexpr int kLineColour = 15;     // dark grey while the lines grow
constexpr int kOutlineColour = 16;  // the square outlines, darkened at the end
constexpr int kStrokeColour = 48;
constexpr float kLineJerk = -0.0000087f;

// The intro palette: grey ramps at 1..16, 32..47 and 48..63, yellow to blue at
// 64..127 for the plasma, and black through blue to pale blue at 128..255 for
// the fire. Entries 0 and 17..31 keep what the mode change gave them.
void set_intro_palette(Machine& pc) {
  for (int i = 1; i <= 16; ++i) pc.set_dac_entry(i, 67 - 4 * i, 67 - 4 * i, 67 - 4 * i);
  for (int i = 32; i <= 47; ++i) pc.set_dac_entry(i, 4 * (47 - i), 4 * (47 - i), 4 * (47 - i));
  // 4i - 252 is negative for 48..62; the DAC keeps its low 6 bits, which turns it
  // into the rising ramp 4, 8, ..., 60 (and 0 for entry 63).
  for (int i = 48; i <= 63; ++i) pc.set_dac_entry(i, 4 * i - 252, 4 * i - 252, 4 * i - 252);
  for (int i = 64; i <= 127; ++i) pc.set_dac_entry(i, 127 - i, 127 - i, i - 64);
  for (int i = 128; i <= 255; ++i) {
    const int n = i - 128;
    pc.set_dac_entry(i, n / 6, n / 4, n / 2);
  }
}

// The first glyph of the page, as a mask the squares intro feeds its fire with.
void make_glyph_mask(Demo& demo) {
  for (int y = 1; y <= kGlyphSize; ++y)
    for (int x = 1; x <= kGlyphSize; ++x) demo.glyph_mask(y, x) = demo.glyph_store(1, x, y) < 4 ? 0 : 255;
}

// The ring in the right-hand square: colours 30..62 by distance from the centre
// (256, 97), drawn over the whole block with colour 0 outside the ring.
void draw_ring(Machine& pc) {
  for (int y = 65; y <= 131; ++y) {
    for (int x = 224; x <= 288; ++x) {
      const float distance = store_float(std::sqrt(static_cast<double>((x - 256) * (x - 256) + (y - 100) * (y - 100))));
      int colour = 0;
      if (distance >= 30 && distance <= 32) colour = round16((32 - static_cast<double>(distance)) * 16 + 30);
      pc.plot_pixel(x, y - 3, colour);
    }
  }
}

// The three squares with their bracket frames (colours 17, 18, 19) around them.
void draw_squares(Machine& pc) {
  for (int i = 0; i <= 2; ++i) pc.draw_line(270, 111 - i, 286, 127 - i, kStrokeColour);
  pc.draw_box(32, 65, 96, 129, kOutlineColour);
  pc.draw_box(128, 65, 192, 129, kOutlineColour);
  pc.draw_box(224, 65, 288, 129, kOutlineColour);
  for (int i = 0; i <= 2; ++i) {
    const int e = 96 * i;
    pc.draw_box(30 + e, 62, 98 + e, 132, 17 + i);
    pc.draw_box(29 + e, 63, 99 + e, 131, 17 + i);
  }
}

// Slides records first..last in from the right until the last one has stopped.
// A piece whose velocity has reached 0 is frozen where it is.
std::optional<PartOutcome> slide_in_pieces(Demo& demo, int first_record, int last_record) {
  for (int record = first_record; record <= last_record; ++record) {
    const TitlePiece& piece = kTitlePieces[static_cast<size_t>(record - 1)];
    IntroMotion& motion = demo.intro_motion[static_cast<size_t>(record)];
    motion.position = piece.position;
    motion.screen_x = static_cast<int16_t>(piece.position);
    motion.velocity = piece.velocity;
    motion.acceleration = piece.acceleration;
  }
  while (demo.intro_motion[static_cast<size_t>(last_record)].velocity < 0) {
    if (auto outcome = poll_intro_key(demo)) return outcome;
    for (int record = first_record; record <= last_record; ++record) {
      IntroMotion& motion = demo.intro_motion[static_cast<size_t>(record)];
      if (motion.velocity >= 0) motion.velocity = motion.acceleration = 0;
    }
    for (int record = first_record; record <= last_record; ++record) step_intro_motion(demo, record, false);
    draw_title_pieces(demo, first_record, last_record, [&](int record, int x) {
      // Record 9 carries a short white stroke over its lettering.
      if (record == 9)
        for (int r = 173; r <= 175; ++r) demo.pc.draw_line(x + 113, r, x + 115, r, 0);
    });
    metered_frame_wait(demo.pacing, kIntroWaitThreshold, kIntroBackgroundGrey);
  }
  return std::nullopt;
}

}  // namespace

PartOutcome run_title_intro(Demo& demo) {
  Machine& pc = demo.pc;
  Pacing& pacing = demo.pacing;

  pc.set_screen_mode(ScreenMode::graphics_320x200);
  set_intro_palette(pc);
  save_palette(pacing);
  load_text_page(pc, demo.glyph_store, demo.page_layout, 1);
  make_glyph_mask(demo);

  // Dawn: the blank screen brightens from black to white.
  for (int d = 0; d <= 255; ++d) {
    set_colour0_grey(pc, static_cast<int16_t>(d / 4));
    if (auto outcome = poll_intro_key(demo)) return *outcome;
    frame_wait(pacing, kIntroWaitThreshold);
  }
  wait_retraces(pacing, 140);

  // Lines: record 1 slows down under a small negative jerk until it stands still.
  IntroMotion& lines = demo.intro_motion[1];
  lines.position = 0;
  lines.velocity = 1;
  lines.acceleration = 0;
  lines.jerk = kLineJerk;
  while (lines.velocity >= 0) {
    if (auto outcome = poll_intro_key(demo)) return *outcome;
    step_intro_motion(demo, 1, true);
    draw_line_ends(pc, lines.screen_x, 1, kLineColour);
    frame_wait(pacing, kIntroWaitThreshold);
  }

  // The squares and the ring are drawn in colours that are white for now.
  for (int i = 16; i <= 63; ++i) pc.set_dac_entry(i, 63, 63, 63);
  draw_ring(pc);
  draw_squares(pc);
  wait_retraces(pacing, 140);

  if (auto outcome = slide_in_pieces(demo, 1, 6)) return *outcome;
  set_colour0_grey(pc, kIntroBackgroundGrey);
  wait_retraces(pacing, 70);
  if (auto outcome = slide_in_pieces(demo, 7, 12)) return *outcome;
  set_colour0_grey(pc, kIntroBackgroundGrey);
  wait_retraces(pacing, 140);

  // The square outlines darken to black; no key is read here.
  for (int h = 127; h >= 0; --h) {
    pc.set_dac_entry(kOutlineColour, h / 2, h / 2, h / 2);
    frame_wait(pacing, kIntroWaitThreshold);
  }
  wait_retraces(pacing, 70);
  // The ring and the stroke shade in from white to the saved intro palette.
  fade_in_from_colour(pacing, 32, 63, 256, 63, 63, 63);
  return PartOutcome::finished;
}

}  // namespace vrk
