// Screenshots (F12 in the window): the picture as shown, with the CPU meter's
// bands, at 4:3 in 1440x1080, written as "PROGRAM-screenshot-NNNN.png" in the
// current directory with the next free number, never overwriting a file.
#pragma once

#include <string>

#include "host/present.hpp"

namespace vrk {

// Writes the screenshot of `picture` (one pixel per emulated pixel) and says
// on stderr which file it wrote, or why it wrote none. Returns "" when it
// wrote the file, else the reason (for the window's title).
std::string write_screenshot(const RgbImage& picture, const std::string& program);

}  // namespace vrk
