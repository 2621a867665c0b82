// The fire: its set-up draws, the in-place heat-field update and where it lands
// on the screen, the feed, the pacing per level and the part in a whole show.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "demo/demo.hpp"
#include "host/present.hpp"
#include "support/test_support.hpp"

namespace vrk {
namespace {

struct FireFixture {
  explicit FireFixture(int16_t level = 0) {
    machine.pc.set_screen_mode(ScreenMode::graphics_320x200);
    demo->pacing.vsync_level = level;
  }
  testing::TestMachine machine;
  std::unique_ptr<Demo> demo = std::make_unique<Demo>(machine.pc);
  uint8_t pixel(int x, int y) const { return machine.pc.frame_buffer()[320 * y + x]; }
};

// A second generator from the start seed, to know which numbers the part drew.
struct ReferenceDraws {
  testing::TestMachine machine;
  void skip(int count) {
    for (int i = 0; i < count; ++i) machine.pc.random_unit();
  }
  float next() { return machine.pc.random_unit(); }
};

constexpr int kSetUpDraws = 641 + 1025;

// Entry i is i/4 minus the draw, rounded ties-to-even, clipped at 0. Written
// here in integers: quarters .25 round down, .75 up, and .5 to the even neighbour.
int expected_decay(int i, int draw) {
  const int whole = i / 4 - draw;
  int rounded = whole;
  if (i % 4 == 3) rounded = whole + 1;
  if (i % 4 == 2) rounded = (whole % 2 == 0) ? whole : whole + 1;
  return std::max(0, rounded);
}

TEST(FireSetUp, DrawsAllEmbersFirstThenOneDecayDrawPerEntry) {
  FireFixture f;
  prepare_fire(*f.demo);
  ReferenceDraws reference;
  for (int i = 0; i <= 640; ++i) {
    const int ember = static_cast<int>(std::floor(static_cast<double>(reference.next()) * 192)) + 63;
    ASSERT_EQ(f.demo->scratch_a[i], ember) << i;
    ASSERT_TRUE(ember >= 63 && ember <= 254);
  }
  int ties_with_draw_zero = 0;
  for (int i = 0; i <= 1024; ++i) {
    const int draw = static_cast<int>(std::floor(static_cast<double>(reference.next()) * static_cast<double>(4.7f)));
    ASSERT_TRUE(draw >= 0 && draw <= 4);
    ASSERT_EQ(f.demo->decay_table[i], expected_decay(i, draw)) << "entry " << i << " draw " << draw;
    if (i % 4 == 2 && draw == 0) ++ties_with_draw_zero;
    if (i == 1020) {
      EXPECT_EQ(f.demo->decay_table[i], 255 - draw);
    }
  }
  EXPECT_GT(ties_with_draw_zero, 10) << "the tie cases 2, 6, 10... are exercised";
  for (int i : {0, 1, 2}) EXPECT_EQ(f.demo->decay_table[i], 0) << i;
  EXPECT_EQ(f.machine.pc.random_seed(), reference.machine.pc.random_seed());
  EXPECT_EQ(f.demo->fire_buffer.last(), 28800);
  // The palette: dark red, then orange and yellow to white.
  int r, g, b;
  for (auto [entry, red, green, blue] : {std::array{0, 0, 0, 0}, std::array{63, 63, 0, 0}, std::array{65, 63, 0, 0},
                                         std::array{129, 63, 32, 0}, std::array{255, 63, 63, 63}}) {
    f.machine.pc.read_dac_entry(entry, r, g, b);
    EXPECT_EQ((std::array{r, g, b}), (std::array{red, green, blue})) << "entry " << entry;
  }
}

TEST(FireUpdate, AllZeroFieldStaysBlack) {
  FireFixture f;
  prepare_fire(*f.demo);
  for (int frame = 0; frame < 3; ++frame) update_fire(*f.demo);
  const uint8_t* memory = f.machine.pc.frame_buffer();
  for (int offset = 0; offset < kFrameBufferMemory; ++offset) ASSERT_EQ(memory[offset], 0) << offset;
}

// With decay_table the identity, one hot element spreads to the four cells
// that read it, all in rows above it, and those land on both walls; the cell at
// column 160 of the right wall is pixel 0 of the next screen row.
TEST(FireUpdate, HeatReadsNeighboursByLinearIndexAndLandsOnBothWalls) {
  FireFixture f;
  prepare_fire(*f.demo);
  for (int i = 0; i <= 1024; ++i) f.demo->decay_table[i] = static_cast<int16_t>(i);
  f.demo->fire_buffer[1920] = 7;  // row 11, column 160
  update_fire(*f.demo);
  for (int n = 0; n <= 28800; ++n) {
    const bool hot = n == 1760 || n == 1601 || n == 1600 || n == 1599;  // n + 160, + 319, + 320, + 321 = 1920
    ASSERT_EQ(f.demo->fire_buffer[n], hot ? 7 : 0) << n;
  }
  // Cells (row 10, col 160), (10, 1), (9, 160), (9, 159): left wall (x, row + 29),
  // right wall (160 + x, row + 28).
  const std::vector<std::pair<int, int>> lit = {{160, 39}, {0, 39}, {1, 39},   {161, 38},
                                                {160, 38}, {0, 38}, {159, 38}, {319, 37}};
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool expected = std::find(lit.begin(), lit.end(), std::pair{x, y}) != lit.end();
      ASSERT_EQ(f.pixel(x, y), expected ? 7 : 0) << x << "," << y;
    }
}

// Every cell the same: screen rows 0..27 and the left half of row 28 stay black,
// the walls fill the rest, and the lowest rows fill the unseen 64000..65535.
TEST(FireUpdate, LowestRowsFillTheUnseenMemoryAndStopAtItsEnd) {
  FireFixture f;
  prepare_fire(*f.demo);
  f.demo->decay_table.fill(9);
  update_fire(*f.demo);
  const uint8_t* memory = f.machine.pc.frame_buffer();
  for (int offset = 0; offset < kFrameBufferMemory; ++offset) {
    const bool lit = offset >= 320 * 28 + 161;
    ASSERT_EQ(memory[offset], lit ? 9 : 0) << offset;
  }
}

TEST(FireFeed, FeedsEmbersUntilFrame449AndZerosFromFrame450) {
  FireFixture f;
  prepare_fire(*f.demo);
  ReferenceDraws reference;
  reference.skip(kSetUpDraws);
  const int offset = static_cast<int>(std::floor(static_cast<double>(reference.next()) * 160));
  reference.skip(2);
  feed_fire(*f.demo, 449);
  EXPECT_EQ(f.machine.pc.random_seed(), reference.machine.pc.random_seed()) << "three draws a frame";
  const auto& fire = f.demo->fire_buffer;
  for (int j = 1; j <= 160; ++j) {
    EXPECT_EQ(fire[27999 + j], f.demo->scratch_a[j + offset]) << j;
    EXPECT_EQ(fire[28160 + j], f.demo->scratch_a[j + 1 + offset]) << j;
  }
  // Written at j = 1 as d + 160, then again at j = 161 as d.
  EXPECT_EQ(fire[28160], f.demo->scratch_a[161 + offset]);
  EXPECT_EQ(fire[27999], 0);
  EXPECT_EQ(fire[28321], 0);

  feed_fire(*f.demo, 450);
  for (int d = 28000; d <= 28160; ++d) EXPECT_EQ(fire[d], 0) << d;
}

// Level 0, 2, 3: two retraces a frame; 1 and 4: one; 5: none. Then the 63-step fade.
TEST(FireRun, SixHundredFramesWaitTwiceOrOncePerFrameByLevel) {
  struct Case {
    int16_t level;
    int retraces;
  };
  for (const Case& c : {Case{0, 1200 + 63}, Case{1, 600 + 63}, Case{3, 1200 + 63}, Case{4, 600 + 63}, Case{5, 0}}) {
    FireFixture f(c.level);
    EXPECT_EQ(run_fire(*f.demo), PartOutcome::finished);
    EXPECT_EQ(f.machine.host.retraces, c.retraces) << "level " << c.level;
    ReferenceDraws reference;
    reference.skip(kSetUpDraws + 3 * 600);
    EXPECT_EQ(f.machine.pc.random_seed(), reference.machine.pc.random_seed()) << "level " << c.level;
    for (int offset = 0; offset < kFrameBufferShown; ++offset) ASSERT_EQ(f.machine.pc.frame_buffer()[offset], 0);
  }
}

TEST(FireRun, SpaceFadesOutBeforeDrawingAndEscapeQuitsAtOnce) {
  FireFixture space;
  space.machine.host.type({" "});
  EXPECT_EQ(run_fire(*space.demo), PartOutcome::finished);
  EXPECT_EQ(space.machine.host.retraces, 63);
  ReferenceDraws reference;
  reference.skip(kSetUpDraws);
  EXPECT_EQ(space.machine.pc.random_seed(), reference.machine.pc.random_seed()) << "no frame was drawn";

  FireFixture escape;
  escape.machine.host.type({"\x1b"});
  EXPECT_EQ(run_fire(*escape.demo), PartOutcome::quit);
  EXPECT_EQ(escape.machine.host.retraces, 0);
  int r, g, b;
  escape.machine.pc.read_dac_entry(255, r, g, b);
  EXPECT_EQ((std::array{r, g, b}), (std::array{63, 63, 63})) << "no fade";
}

// In the whole show the fire's palette is on screen for 600 frames of two
// retraces each at level 0, one each at level 4, then the fade begins.
TEST(FireInTheShow, HoldsItsPaletteForTwoRetracesAFrameAtLevelZeroAndOneAtLevelFour) {
  FireFixture palette_only;
  prepare_fire(*palette_only.demo);
  const std::string fire_palette = testing::hex8(palette_crc(palette_only.machine.pc.screen()));
  for (auto [level, lines] : {std::pair{"0", 1200}, std::pair{"4", 600}}) {
    const auto run =
        testing::run_headless("vrkdemo", {"--keys", std::string("{enter} ") + level + "{enter} @100000 0{enter}"});
    ASSERT_EQ(run.status, 0) << run.errors;
    size_t first = run.trace.size();
    int count = 0;
    for (size_t i = 0; i < run.trace.size(); ++i) {
      if (testing::trace_palette(run.trace[i]) != fire_palette) continue;
      if (first == run.trace.size()) first = i;
      ++count;
    }
    EXPECT_EQ(count, lines) << "level " << level;
    ASSERT_LT(first + lines, run.trace.size());
    EXPECT_EQ(testing::trace_palette(run.trace[first + lines - 1]), fire_palette) << "one unbroken stretch";
    EXPECT_NE(testing::trace_palette(run.trace[first + lines]), fire_palette) << "the fade follows";
  }
}

}  // namespace
}  // namespace vrk
