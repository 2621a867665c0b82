/*
 * Paints the CPU meter's bands into a finished picture, giving each row the entry-0 colour that
 * was in force when the beam drew it.
 */
#include "host/cpu_meter.hpp"

namespace vrk {

bool paint_cpu_meter(RgbImage& image, const std::vector<Colour0Change>& changes, uint32_t at_retrace, uint32_t shown0) {
  if (changes.empty()) return false;
  const int scan_lines_per_row = image.height == 200 ? 2 : 1;
  size_t next = 0;
  uint32_t current = at_retrace;
  bool painted = false;
  for (int y = 0; y < image.height; ++y) {
    const double line = y * scan_lines_per_row;
    while (next < changes.size() && changes[next].line <= line) current = changes[next++].rgb;
    if (current == shown0) continue;
    painted = true;
    uint32_t* row = &image.pixels[static_cast<size_t>(y * image.width)];
    for (int x = 0; x < image.width; ++x)
      if (row[x] == shown0) row[x] = current;
  }
  return painted;
}

}  // namespace vrk
