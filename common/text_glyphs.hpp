// The display adapter's character set: 8x16 glyphs for the text screen and the
// 640x480 mode, 8x8 glyphs for the 320x200 mode. One byte per glyph row, the
// leftmost pixel in the top bit.
#pragma once

#include <array>
#include <cstdint>

namespace vrk {

extern const std::array<uint8_t, 256 * 16> kGlyphs8x16;
extern const std::array<uint8_t, 256 * 8> kGlyphs8x8;

}  // namespace vrk
