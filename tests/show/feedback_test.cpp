// The feedback effect: its set-up tables and star sprite, the wave's turning
// phase, the in-place blur and the enlargement, the scan-line register around
// the part, and the part in a whole show.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <sstream>

#include "demo/demo.hpp"
#include "support/test_support.hpp"

namespace vrk {
namespace {

struct FeedbackFixture {
  explicit FeedbackFixture(int16_t level = 0) {
    machine.pc.set_screen_mode(ScreenMode::graphics_320x200);
    demo->pacing.vsync_level = level;
  }
  testing::TestMachine machine;
  std::unique_ptr<Demo> demo = std::make_unique<Demo>(machine.pc);
  std::unique_ptr<FeedbackTables> feedback = std::make_unique<FeedbackTables>();
};

int floor_draw(testing::TestMachine& reference, double scale, double offset) {
  return static_cast<int>(std::floor(static_cast<double>(reference.pc.random_unit()) * scale + offset));
}

TEST(FeedbackSetUp, TablesPaletteDisplayAndOrbitDraws) {
  FeedbackFixture f;
  f.demo->decay_table.fill(500);  // what an earlier part left there
  f.demo->work_buffer.fill(5);
  prepare_feedback(*f.demo, *f.feedback);
  const FeedbackTables& t = *f.feedback;

  EXPECT_EQ(f.machine.pc.max_scan_line(), 3);
  EXPECT_EQ(t.zoom_shift_x[160], 23);
  EXPECT_EQ(t.zoom_shift_x[-159], -23);
  EXPECT_EQ(t.zoom_shift_x[3], 0);
  EXPECT_EQ(t.zoom_shift_x[4], 1);
  EXPECT_EQ(t.zoom_shift_x[-4], -1);
  EXPECT_EQ(t.zoom_shift_y[49], 2240);
  EXPECT_EQ(t.zoom_shift_y[-49], -2240);
  for (int i = 0; i <= 15; ++i) EXPECT_EQ(f.demo->decay_table[i], 0) << i;
  EXPECT_EQ(f.demo->decay_table[16], 1);
  EXPECT_EQ(f.demo->decay_table[1020], 252);
  EXPECT_EQ(f.demo->decay_table[1024], 253);
  EXPECT_EQ(f.demo->scratch_a[0], 0);
  EXPECT_EQ(f.demo->scratch_b[0], 10);
  EXPECT_EQ(f.demo->scratch_c[11], 10);  // sin(11 / 7) is just below 1
  EXPECT_EQ(f.demo->scratch_a[-55], -10);
  // The three text rows fill elements 641..16000 only.
  EXPECT_EQ(f.demo->work_buffer[640], 5);
  EXPECT_EQ(f.demo->work_buffer[16001], 5);

  int r, g, b;
  for (auto [entry, level] : {std::pair{0, 0}, std::pair{7, 1}, std::pair{128, 32}, std::pair{255, 63}}) {
    f.machine.pc.read_dac_entry(entry, r, g, b);
    EXPECT_EQ((std::array{r, g, b}), (std::array{level, level, level})) << "entry " << entry;
  }

  // Four draws per star, star by star: x period, y period, x radius, y radius.
  testing::TestMachine reference;
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(t.orbit_x_period[i], floor_draw(reference, 20, 10)) << i;
    EXPECT_EQ(t.orbit_y_period[i], floor_draw(reference, 20, 10)) << i;
    EXPECT_EQ(t.orbit_x_radius[i], floor_draw(reference, 40, 40)) << i;
    EXPECT_EQ(t.orbit_y_radius[i], floor_draw(reference, 20, 20)) << i;
  }
  EXPECT_EQ(f.machine.pc.random_seed(), reference.pc.random_seed());
  EXPECT_EQ(t.wave_phase, -256);
  EXPECT_EQ(t.wave_step, 1);
  EXPECT_EQ(t.frame, 0);
}

// The star is the font's "*" at double size, one pixel right and down, so its
// row 1 and column 1 are empty whatever the glyph; the screen keeps that copy.
TEST(FeedbackSetUp, StarPatternIsTheDoubledGlyphWithAnEmptyFirstRowAndColumn) {
  FeedbackFixture f;
  prepare_feedback(*f.demo, *f.feedback);
  const auto& star = f.feedback->star_pattern;

  testing::TestMachine glyph;
  glyph.pc.set_screen_mode(ScreenMode::graphics_320x200);
  glyph.pc.set_text_colour(255);
  glyph.pc.print_line("*");
  const auto printed = [&](int i, int j) { return (i == 0 || j == 0) ? 0 : glyph.pc.read_pixel(j - 1, i - 1); };

  int lit = 0;
  for (int r = 0; r <= 16; ++r) {
    for (int q = 0; q <= 16; ++q) {
      const int expected = (r == 0 || q == 0) ? 0 : printed(r / 2, q / 2);
      ASSERT_EQ(star(r, q), expected) << r << "," << q;
      if (r <= 1 || q <= 1) {
        ASSERT_EQ(star(r, q), 0);
      }
      if (expected != 0) ++lit;
    }
  }
  EXPECT_GT(lit, 0) << "the font has a star";
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const int expected = (x >= 1 && x <= 16 && y >= 1 && y <= 16) ? star(y, x) : 0;
      ASSERT_EQ(f.machine.pc.read_pixel(x, y), expected) << x << "," << y;
    }
}

TEST(FeedbackFrames, WavePhaseTurnsAt256AndStarsFollowTheirOrbits) {
  FeedbackFixture f;
  prepare_feedback(*f.demo, *f.feedback);
  FeedbackTables& t = *f.feedback;
  t.orbit_x_period[2] = 10;
  t.orbit_x_radius[2] = 40;
  std::array<int16_t, 801> phase{};
  for (int frame = 1; frame <= 800; ++frame) {
    draw_feedback_frame(*f.demo, t);
    phase[static_cast<size_t>(frame)] = t.wave_phase;
    if (frame == 1) {
      EXPECT_EQ(t.star_x[2], 156) << "round(sin(0.1) x 40 + 152)";
    }
    for (int i = 1; i <= 4; ++i) {
      ASSERT_TRUE(t.star_x[i] >= 73 && t.star_x[i] <= 231);
      ASSERT_TRUE(t.star_y[i] >= 3 && t.star_y[i] <= 81);
    }
  }
  EXPECT_EQ(phase[1], -255);
  EXPECT_EQ(phase[511], 255);
  EXPECT_EQ(phase[512], 256);
  EXPECT_EQ(phase[513], 255);
  EXPECT_EQ(phase[800], -32);
  EXPECT_EQ(t.frame, 800);
}

// One hot element blurs only into its left and upper neighbours: the right and
// lower ones read it after it has already been replaced (with their already
// blurred neighbours it keeps 3 of 26 itself). By linear index the
// left neighbour of a row's first pixel is the last pixel of the row above, and
// the bottom edge reads the leftovers in elements 31681..32000.
TEST(FeedbackFrames, BlurRunsInPlaceOverLinearNeighbours) {
  FeedbackFixture f;
  prepare_feedback(*f.demo, *f.feedback);
  f.demo->work_buffer.fill(0);
  for (int n = 0; n <= 32000; ++n) f.demo->feedback_buffer[n] = 0;
  uint8_t* screen = f.machine.pc.frame_buffer();
  std::fill(screen, screen + kFrameBufferShown, uint8_t{77});
  f.demo->work_buffer[1000] = 64;   // row 3, x 40
  f.demo->work_buffer[1280] = 64;   // row 4, x 0
  f.demo->work_buffer[32000] = 64;  // a leftover below the picture
  blur_feedback_picture(*f.demo);

  const auto expected = [](int n) {
    if (n == 999 || n == 680 || n == 1279 || n == 960 || n == 31680) return 13;  // decay_table[64]
    if (n == 1000 || n == 1280) return 3;                                        // decay_table[13 + 13]
    return n == 32000 ? 64 : 0;
  };
  for (int n = 0; n <= 32000; ++n) {
    ASSERT_EQ(f.demo->work_buffer[n], expected(n)) << n;
    const bool blurred = n >= 320 && n <= 31680;
    ASSERT_EQ(f.demo->feedback_buffer[n], blurred ? expected(n) : 0) << n;
    if (n < kFrameBufferShown) {
      ASSERT_EQ(screen[n], blurred ? expected(n) : 77) << n;
    }
  }
}

// New pixel (x, y) takes the kept pixel (x + round((160 - x) / 7), y + round((49 - y) / 7)).
TEST(FeedbackFrames, EnlargementMagnifiesAboutTheCentre) {
  FeedbackFixture f;
  prepare_feedback(*f.demo, *f.feedback);
  for (int n = 0; n <= 32000; ++n) f.demo->feedback_buffer[n] = static_cast<int16_t>(n);
  f.demo->work_buffer.fill(-1);
  enlarge_feedback_picture(*f.demo, *f.feedback);
  for (int y = 0; y <= 98; ++y)
    for (int x = 0; x < 320; ++x) {
      const int source_x = x + static_cast<int>(std::nearbyint((160 - x) / 7.0));
      const int source_y = y + static_cast<int>(std::nearbyint((49 - y) / 7.0));
      ASSERT_EQ(f.demo->work_buffer[320 * y + x], 320 * source_y + source_x) << x << "," << y;
      ASSERT_TRUE(320 * source_y + source_x >= 320 && 320 * source_y + source_x <= 31680);
    }
  for (int n = 31680; n <= 32000; ++n) ASSERT_EQ(f.demo->work_buffer[n], -1) << n;
}

TEST(FeedbackRun, EightHundredFramesThenTheNormalDisplay) {
  struct Case {
    int16_t level;
    int retraces;
  };
  for (const Case& c : {Case{0, 800 + 63}, Case{2, 800 + 63}, Case{3, 63}, Case{5, 0}}) {
    FeedbackFixture f(c.level);
    EXPECT_EQ(run_feedback(*f.demo), PartOutcome::finished);
    EXPECT_EQ(f.machine.host.retraces, c.retraces) << "level " << c.level;
    EXPECT_EQ(f.machine.pc.max_scan_line(), 1);
  }
}

TEST(FeedbackRun, SpaceLeavesBeforeDrawingAndEscapeKeepsTheTallRows) {
  FeedbackFixture space;
  space.machine.host.type({" "});
  EXPECT_EQ(run_feedback(*space.demo), PartOutcome::finished);
  EXPECT_EQ(space.machine.host.retraces, 63);
  EXPECT_EQ(space.machine.pc.max_scan_line(), 1);
  testing::TestMachine reference;
  for (int i = 0; i < 16; ++i) reference.pc.random_unit();
  EXPECT_EQ(space.machine.pc.random_seed(), reference.pc.random_seed()) << "only the orbit draws";

  FeedbackFixture escape;
  escape.machine.host.type({"\x1b"});
  EXPECT_EQ(run_feedback(*escape.demo), PartOutcome::quit);
  EXPECT_EQ(escape.machine.host.retraces, 0);
  EXPECT_EQ(escape.machine.pc.max_scan_line(), 3);
}

struct TraceLine {
  long tick;
  std::string scan;
  std::string palette;
};

std::vector<TraceLine> parse(const std::vector<std::string>& trace) {
  std::vector<TraceLine> lines;
  for (const std::string& text : trace) {
    std::istringstream in(text);
    TraceLine line;
    std::string mode, picture;
    in >> line.tick >> mode >> line.scan >> picture >> line.palette;
    lines.push_back(line);
  }
  return lines;
}

// The retraces with the scan-line register at 3: one per frame and the fade.
// Space sets it back to 1 for the next part; Escape leaves it at 3 through the
// end screen's fade.
TEST(FeedbackInTheShow, ScanLineRegisterIsThreeForTheEffectOnly) {
  const auto full = testing::run_headless("vrkdemo", {"--keys", "{enter} 0{enter} @100000 0{enter}"});
  ASSERT_EQ(full.status, 0) << full.errors;
  const auto lines = parse(full.trace);
  size_t first = 0;
  while (first < lines.size() && lines[first].scan != "3") ++first;
  size_t end = first;
  while (end < lines.size() && lines[end].scan == "3") ++end;
  EXPECT_EQ(end - first, 800u + 63u);
  for (size_t i = end; i < lines.size(); ++i) ASSERT_EQ(lines[i].scan, "1") << "tick " << lines[i].tick;
  ASSERT_LT(first + 800, lines.size());
  for (size_t i = first; i < first + 800; ++i) ASSERT_EQ(lines[i].palette, lines[first].palette) << "grey ramp";
  EXPECT_NE(lines[first + 800].palette, lines[first].palette) << "the fade";
  EXPECT_GT(lines.size(), end + 500) << "the next part runs on the normal display";

  const long press = lines[first].tick + 100;
  const auto space = testing::run_headless(
      "vrkdemo", {"--keys", "{enter} 0{enter} @" + std::to_string(press) + " {space} @100000 0{enter}"});
  ASSERT_EQ(space.status, 0) << space.errors;
  const auto spaced = parse(space.trace);
  size_t tall = 0;
  for (const TraceLine& line : spaced) tall += line.scan == "3";
  EXPECT_GT(tall, 100u + 63u - 2u);
  EXPECT_LT(tall, 100u + 63u + 2u);
  EXPECT_EQ(spaced.back().scan, "1");

  const auto escape = testing::run_headless(
      "vrkdemo", {"--keys", "{enter} 0{enter} @" + std::to_string(press) + " {esc} @100000 0{enter}"});
  ASSERT_EQ(escape.status, 0) << escape.errors;
  const auto escaped = parse(escape.trace);
  size_t escape_first = 0;
  while (escape_first < escaped.size() && escaped[escape_first].scan != "3") ++escape_first;
  for (size_t i = escape_first; i < escaped.size(); ++i) ASSERT_EQ(escaped[i].scan, "3");
  EXPECT_EQ(escaped.back().palette, "f5a0f415") << "the end screen's fade to black";
}

}  // namespace
}  // namespace vrk
