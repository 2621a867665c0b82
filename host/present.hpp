// Presentation shared by every host: the emulated screen turned into 8-bit RGB,
// scaled to the display's 4:3 shape, PNG files, and the CRC-32 figures of the
// trace. Nothing here needs a window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/screen.hpp"

namespace vrk {

// A picture in 0xRRGGBB pixels, row by row.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// A 6-bit DAC component as 8-bit light, full range (63 is 255).
constexpr uint8_t dac_to_8bit(int component) { return static_cast<uint8_t>((component << 2) | (component >> 4)); }

// A palette entry of a 768-byte DAC as 0xRRGGBB.
inline uint32_t dac_rgb(const uint8_t* dac, int entry) {
  const uint8_t* c = dac + entry * 3;
  return (uint32_t{dac_to_8bit(c[0])} << 16) | (uint32_t{dac_to_8bit(c[1])} << 8) | dac_to_8bit(c[2]);
}

// The picture as the display shows it, one image pixel per emulated pixel:
// mode 13 at 320x200 (with the scan-line register at 3, rows 0..99 each shown
// twice), mode 12 at 640x480, the text screen at 640x400 (80x25 cells of 8x16).
void render_screen(const Screen& screen, RgbImage& image);

// The aspect the tube gave the picture: every mode fills a 4:3 area.
constexpr double kDisplayAspect = 4.0 / 3.0;

// A rectangle of a window, in its pixels.
struct WindowArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The area a picture `picture_width` pixels wide takes in a window of
// window_width x window_height: the largest 4:3 area, centred. Where a whole
// multiple of the picture (steps of 1600x1200 for 320x200, whose pixels are
// 1.2 times as tall as wide; 640x480 for the other screens) keeps at least 85%
// of that area's width, the picture takes the multiple instead, so every
// picture pixel covers the same number of window pixels.
WindowArea window_picture_area(int window_width, int window_height, int picture_width);

// Scales `source` with nearest neighbour to width x height.
void scale_nearest(const RgbImage& source, int width, int height, RgbImage& scaled);

// Scales `source` to width x height by area averaging: each output pixel is the
// mean of the source area it covers, partly covered source pixels counting by
// the share they contribute. Integer weights, rounded to nearest, so the result
// is the same on every machine. Works for enlarging as well as shrinking.
void scale_area_average(const RgbImage& source, int width, int height, RgbImage& scaled);

// Writes an 8-bit RGB PNG; returns false (with errno set) when the file cannot be written.
bool write_png(const std::string& path, const RgbImage& image);

// What a shown picture was made of: the mode, the scan-line register, the
// picture memory of the mode and the palette. A host that shows a picture
// only when the screen has changed compares the screen with it.
class ShownScreen {
 public:
  bool differs_from(const Screen& screen) const;
  void remember(const Screen& screen);

 private:
  std::optional<ScreenMode> mode_;  // none before the first picture
  int max_scan_line_ = 0;
  std::vector<uint8_t> memory_;
  std::array<uint8_t, 768> dac_{};
};

// CRC-32 (zlib's) of the picture memory of the current mode and of the 768 DAC bytes.
uint32_t picture_crc(const Screen& screen);
uint32_t palette_crc(const Screen& screen);

}  // namespace vrk
