// Presentation shared by every host: the emulated screen turned into 8-bit RGB,
// PNG files, and the CRC-32 figures of the trace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace vrk {

// A picture in 0xRRGGBB pixels, row by row.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// A 6-bit DAC component as 8-bit light, full range (63 is 255).
constexpr uint8_t dac_to_8bit(int component) { return static_cast<uint8_t>((component << 2) | (component >> 4)); }

// The picture as the display shows it, one image pixel per emulated pixel:
// mode 13 at 320x200 (with the scan-line register at 3, rows 0..99 each shown
// twice), mode 12 at 640x480, the text screen at 640x400 (80x25 cells of 8x16).
void render_screen(const Screen& screen, RgbImage& image);

// The aspect the tube gave the picture: every mode fills a 4:3 area.
constexpr double kDisplayAspect = 4.0 / 3.0;

// Scales `source` with nearest neighbour to width x height.
void scale_nearest(const RgbImage& source, int width, int height, RgbImage& scaled);

// Writes an 8-bit RGB PNG; returns false (with errno set) when the file cannot be written.
bool write_png(const std::string& path, const RgbImage& image);

// CRC-32 (zlib's) of the picture memory of the current mode and of the 768 DAC bytes.
uint32_t picture_crc(const Screen& screen);
uint32_t palette_crc(const Screen& screen);

}  // namespace vrk
