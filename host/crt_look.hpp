// The CRT look (--crt, or F9 in the window): the sharp picture with scan lines
// laid over it and a faint glow, as on a tube. Nothing here needs a window; a
// host draws the look in three layers:
// 1. the picture, scaled sharp (nearest neighbour) to its area;
// 2. the glow: the same picture scaled smoothly (bilinear) to the same area
//    and added to it at kCrtGlowAlpha / 255 of its light, so bright areas
//    bleed a little into their neighbours;
// 3. the scan lines: the light of every window row multiplied by the mask of
//    make_scan_line_mask, which is brightest along the middle of each picture
//    row and darkest at its edges.
#pragma once

#include <cstdint>

#include "host/present.hpp"

namespace vrk {

// How much of the smoothly scaled picture's light the glow adds, of 255.
constexpr int kCrtGlowAlpha = 48;
// The light left at the edges of a picture row, where two rows meet.
constexpr double kScanLineGapLight = 0.7;

// The scan-line mask for a picture of `picture_rows` rows shown `height`
// window rows tall (height >= 1): `width` x `height` grey pixels, each row the
// light (as 0..255 in all three components) that the window row keeps, a
// cosine across each picture row at the window's resolution.
void make_scan_line_mask(int picture_rows, int height, int width, RgbImage& mask);

}  // namespace vrk
