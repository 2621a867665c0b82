// The squares intro's tables and its fire and plasma on small cases: the
// start-up tables with their ties, the blur's in-place order and its edge wrap,
// the magnification towards the centre, the plasma's 128 drawn as 127, and the
// clipping of the glyph runs.
#include <gtest/gtest.h>

#include "demo/intro/intro_shared.hpp"
#include "intro/intro_timeline.hpp"

namespace vrk {
namespace {

using testing::IntroBench;

// Element of fire cell (m, n), and of its copy.
int cell(int m, int n) { return kFireSide * m + n; }
int copy_cell(int m, int n) { return kFireCopyStart + cell(m, n); }

TEST(SquaresTables, QuarterTableRoundsHalvesToEven) {
  IntroBench bench;
  const Demo& demo = *bench.demo;
  const std::pair<int, int> cases[] = {{30, 8},   {26, 6},   {22, 6},   {18, 4},  {14, 4},   {10, 2},
                                       {6, 2},    {2, 0},    {3, 1},    {0, 0},   {-2, 0},   {-6, -2},
                                       {-10, -2}, {-14, -4}, {-30, -8}, {61, 15}, {-61, -15}};
  for (const auto& [index, quarter] : cases) EXPECT_EQ(demo.quarter_table[index], quarter) << index;
  EXPECT_EQ(demo.quarter_row_offset[30], 8 * 61);
  EXPECT_EQ(demo.quarter_row_offset[-61], -15 * 61);
  EXPECT_EQ(demo.grid_row_offset[-61], -3721);
  EXPECT_EQ(demo.fire_colour_table[0], 128);
  EXPECT_EQ(demo.fire_colour_table[1], 128);
  EXPECT_EQ(demo.fire_colour_table[255], 255);
}

// With one hot cell and the start-up decay_table (s div 4 - 3, at least 0), a
// blur from the old values would give 60 to all four neighbours and 0 to the
// centre. In place, the cells after the hot one in row order see its cooled
// value and the heat already passed on by their left and upper neighbours.
TEST(FireBlur, WorksInPlaceInRowOrder) {
  IntroBench bench;
  bench.pc.set_screen_mode(ScreenMode::graphics_320x200);
  WorkBuffer& cells = bench.demo->work_buffer;
  cells[cell(10, 10)] = 255;
  blur_fire(*bench.demo, 76, 1);
  const int expected[3][3] = {{0, 60, 12}, {60, 27, 6}, {12, 6, 0}};
  for (int m = 9; m <= 11; ++m) {
    for (int n = 9; n <= 11; ++n) {
      EXPECT_EQ(cells[cell(m, n)], expected[m - 9][n - 9]) << m << "," << n;
      EXPECT_EQ(cells[copy_cell(m, n)], expected[m - 9][n - 9]) << m << "," << n;
    }
  }
  // Cell (9, 10) is shown at (160 - 21, 97 - 22) in the fire's colours.
  EXPECT_EQ(bench.pc.read_pixel(139, 75), bench.demo->fire_colour_table[60]);
}

// Column 61's right neighbour is column 1 of the next row, column 1's left
// neighbour column 61 of the row above.
TEST(FireBlur, RowEndsWrapIntoTheNeighbouringRows) {
  IntroBench first_column;
  WorkBuffer& a = first_column.demo->work_buffer;
  a[cell(5, 1)] = 255;
  blur_fire(*first_column.demo, 76, 1);
  EXPECT_EQ(a[cell(4, 61)], 60);  // its right neighbour is the hot cell
  EXPECT_EQ(a[cell(5, 1)], 27);   // left (4, 61) and up (4, 1) both new 60

  IntroBench last_column;
  WorkBuffer& b = last_column.demo->work_buffer;
  b[cell(5, 61)] = 255;
  blur_fire(*last_column.demo, 76, 1);
  EXPECT_EQ(b[cell(5, 61)], 27);
  EXPECT_EQ(b[cell(4, 61)], 60);
  EXPECT_EQ(b[cell(5, 1)], 12);  // its left neighbour is (4, 61)
  EXPECT_EQ(b[cell(6, 1)], 6);   // left (5, 61) = 27 plus up (5, 1) = 12
  // The border rows 0 and 62 are read, never written.
  for (int n = 1; n <= kFireSide; ++n) {
    EXPECT_EQ(b[cell(0, n)], 0);
    EXPECT_EQ(b[cell(62, n)], 0);
  }
}

// Rows are shown once revealed (row y = m - 31 when y + 45 < reveal_count) and
// until the wipe reaches them (y + 32 > wipe_row); cold cells show colour 128.
TEST(FireBlur, ShowsOnlyTheRevealedUnwipedRows) {
  struct Case {
    int reveal_count, wipe_row, first_row, last_row;
  };
  for (const Case& c : {Case{16, 1, 1, 1}, Case{40, 1, 1, 25}, Case{76, 1, 1, 61}, Case{76, 40, 40, 61},
                        Case{10, 1, 0, -1}, Case{76, 62, 0, -1}}) {
    IntroBench bench;
    bench.pc.set_screen_mode(ScreenMode::graphics_320x200);
    blur_fire(*bench.demo, c.reveal_count, c.wipe_row);
    for (int m = 1; m <= kFireSide; ++m) {
      const bool shown = m >= c.first_row && m <= c.last_row;
      EXPECT_EQ(bench.pc.read_pixel(130, 66 + m), shown ? 128 : 0)
          << "reveal " << c.reveal_count << " wipe " << c.wipe_row << " row " << m;
      EXPECT_EQ(bench.pc.read_pixel(190, 66 + m), shown ? 128 : 0);
    }
  }
}

// Each cell takes the copy's value a quarter of the way towards (31, 31).
TEST(FireMagnify, TakesTheCellAQuarterOfTheWayToTheCentre) {
  IntroBench bench;
  WorkBuffer& cells = bench.demo->work_buffer;
  for (int m = 1; m <= kFireSide; ++m)
    for (int n = 1; n <= kFireSide; ++n) cells[copy_cell(m, n)] = static_cast<int16_t>(64 * m + n);
  magnify_fire(*bench.demo);
  struct Case {
    int m, n, from_m, from_n;
  };
  for (const Case& c : {Case{1, 1, 9, 9}, Case{31, 31, 31, 31}, Case{61, 61, 53, 53}, Case{1, 61, 9, 53},
                        Case{29, 33, 29, 33}, Case{27, 35, 28, 34}, Case{25, 31, 27, 31}, Case{21, 41, 23, 39}}) {
    EXPECT_EQ(cells[cell(c.m, c.n)], 64 * c.from_m + c.from_n) << c.m << "," << c.n;
  }
}

// The plasma's sum lies in 64..128 and 128 is drawn as 127. At (16, 12) in phase
// 3 all four waves stand at 8: a[19], a[15], a[b[7] + 16] = a[23] and
// b[a[-1] + 12] = b[11].
TEST(IntroPlasma, SumOf128IsDrawnAs127) {
  IntroBench bench;
  fill_intro_waves(*bench.demo);
  EXPECT_EQ(intro_plasma_value(*bench.demo, 16, 12, 3), 127);
  int lowest = 255, highest = 0;
  for (int phase = 0; phase < 75; ++phase) {
    for (int y = 1; y <= kFireSide; ++y) {
      for (int x = 1; x <= kFireSide; ++x) {
        const int value = intro_plasma_value(*bench.demo, x, y, phase);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
      }
    }
  }
  EXPECT_GE(lowest, 64);
  EXPECT_EQ(highest, 127);
}

// A glyph run is opaque (blank cells write 0) and clipped to the screen: columns
// left of 0 and rows below 199 are skipped, never wrapped onto other rows.
TEST(GlyphRun, OpaqueAndClippedNeverWrapped) {
  IntroBench bench;
  Demo& demo = *bench.demo;
  bench.pc.set_screen_mode(ScreenMode::graphics_320x200);
  std::fill(bench.pc.frame_buffer(), bench.pc.frame_buffer() + 65536, 99);
  for (int u = 1; u <= 16; ++u)
    for (int v = 1; v <= 16; ++v) demo.glyph_store(1, u, v) = 7;
  demo.page_layout(1, 1) = 1;  // cell 2 stays 0, the blank slot
  draw_glyph_run(demo, -10, 190, 1, 1, 2, 0, 319, 0, 199);
  for (int y = 189; y <= 199; ++y) {
    for (int x = 0; x <= 24; ++x) {
      const int expected = y < 190 ? 99 : (x <= 6 ? 7 : (x <= 22 ? 0 : 99));
      ASSERT_EQ(bench.pc.read_pixel(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(bench.pc.read_pixel(319, 189), 99);
  EXPECT_EQ(bench.pc.frame_buffer()[64000], 99);
  draw_glyph_run(demo, 319, 100, 1, 1, 2, 0, 319, 0, 199);  // starts beyond the right edge
  EXPECT_TRUE(std::all_of(bench.pc.frame_buffer() + 320 * 100, bench.pc.frame_buffer() + 320 * 116,
                          [](uint8_t pixel) { return pixel == 99; }));
}

}  // namespace
}  // namespace vrk
