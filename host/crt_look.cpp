/*
 * Builds the grey scan-line mask that a host multiplies over the window, shading each window row
 * by where it falls within a picture row.
 */
#include "host/crt_look.hpp"

#include <cmath>
#include <numbers>

namespace vrk {

void make_scan_line_mask(int picture_rows, int height, int width, RgbImage& mask) {
  mask.width = width;
  mask.height = height;
  mask.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const double phase = (y + 0.5) * picture_rows / height;
    // Light swings between 1 and kScanLineGapLight once per picture row, following a cosine of the
    // phase.
    const double light =
        kScanLineGapLight + (1 - kScanLineGapLight) * (0.5 + 0.5 * std::cos(2 * std::numbers::pi * phase));
    const uint32_t level = static_cast<uint32_t>(std::lround(255 * light));
    for (int x = 0; x < width; ++x) mask.pixels[static_cast<size_t>(y * width + x)] = level << 16 | level << 8 | level;
  }
}

}  // namespace vrk
