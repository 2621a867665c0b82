// Where the window puts the picture: the largest centred 4:3 area, or a whole
// multiple of the picture where that keeps at least 85% of the area's width.
#include "host/present.hpp"

#include <gtest/gtest.h>

#include <array>

namespace vrk {
namespace {

TEST(WindowPictureArea, FourByThreeCentredOrAWholeMultiple) {
  struct Case {
    int window_width, window_height, picture_width;
    WindowArea expected;
  };
  const Case cases[] = {
      {960, 720, 320, {0, 0, 960, 720}},        // the default window: 3 x 3.6 window pixels a pixel
      {1920, 1080, 320, {240, 0, 1440, 1080}},  // wider than 4:3: bars left and right
      {1700, 1300, 320, {50, 50, 1600, 1200}},  // 1600x1200 keeps 94% of 1700: taken
      {3840, 2160, 320, {480, 0, 2880, 2160}},  // 1600x1200 keeps 56% of 2880: filled instead
      {1280, 1024, 640, {0, 32, 1280, 960}},    // 640x480 twice: taller than 4:3, bars above and below
      {700, 600, 640, {30, 60, 640, 480}},      // 640 keeps 91% of 700
      {1000, 800, 640, {0, 25, 1000, 750}},     // 640 keeps 64% of 1000
  };
  for (const Case& c : cases) {
    const WindowArea area = window_picture_area(c.window_width, c.window_height, c.picture_width);
    EXPECT_EQ((std::array{area.left, area.top, area.width, area.height}),
              (std::array{c.expected.left, c.expected.top, c.expected.width, c.expected.height}))
        << c.window_width << "x" << c.window_height << " window, picture " << c.picture_width << " wide";
  }
}

}  // namespace
}  // namespace vrk
