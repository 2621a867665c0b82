// The CPU meter's painting: each row of colour 0 shows the entry-0 colour in
// force when the beam drew the row's first scan line.
#include "host/cpu_meter.hpp"

#include <gtest/gtest.h>

namespace vrk {
namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kPicture = 0x3050A0;

// A 320x200 picture of colour 0 with one column of another colour.
RgbImage background_with_a_column() {
  RgbImage image{320, 200, std::vector<uint32_t>(320 * 200, kBlack)};
  for (int y = 0; y < 200; ++y) image.pixels[static_cast<size_t>(y * 320 + 7)] = kPicture;
  return image;
}

// Rows 0..rows-1 are red in their colour-0 pixels, the rest black; the other
// column is never painted.
void expect_red_rows(const RgbImage& image, int rows) {
  for (int y = 0; y < 200; ++y) {
    EXPECT_EQ(image.pixels[static_cast<size_t>(y * 320)], y < rows ? kRed : kBlack) << "row " << y;
    EXPECT_EQ(image.pixels[static_cast<size_t>(y * 320 + 7)], kPicture) << "row " << y;
  }
}

struct MeterCase {
  const char* name;
  std::vector<Colour0Change> changes;
  uint32_t at_retrace;
  int red_rows;
};

TEST(CpuMeter, RowsTakeTheColourInForceWhenTheBeamDrewThem) {
  const MeterCase cases[] = {
      // Red from the blanking after the retrace, black again at scan line 100:
      // rows 0..49 (scan lines 0..99) are red.
      {"frame drawn over a quarter of the screen", {{-35, kRed}, {100, kBlack}}, kBlack, 50},
      // A write on a row's second scan line leaves the row as its first line
      // was drawn: row 50 (lines 100 and 101) stays red.
      {"write on a row's second line", {{-35, kRed}, {101, kBlack}}, kBlack, 51},
      // Drawing that ends within the blanking leaves no band.
      {"frame drawn within the blanking", {{-35, kRed}, {-20, kBlack}}, kBlack, 0},
      // Red still in force from the last frame until the wait at line 300.
      {"red since the last frame", {{300, kBlack}}, kRed, 150},
      // Drawing past the bottom: every shown row is red.
      {"frame longer than the screen", {{-35, kRed}, {430, kBlack}}, kBlack, 200},
  };
  for (const MeterCase& c : cases) {
    SCOPED_TRACE(c.name);
    RgbImage image = background_with_a_column();
    EXPECT_EQ(paint_cpu_meter(image, c.changes, c.at_retrace, kBlack), c.red_rows > 0);
    expect_red_rows(image, c.red_rows);
  }
}

TEST(CpuMeter, NoWriteOfEntryZeroLeavesThePictureAlone) {
  RgbImage image = background_with_a_column();
  EXPECT_FALSE(paint_cpu_meter(image, {}, kRed, kBlack));
  expect_red_rows(image, 0);
}

}  // namespace
}  // namespace vrk
