// Presentation shared by every host: the emulated screen turned into 8-bit RGB,
// PNG files, and the CRC-32 figures of the trace.
#pragma once

#include <chrono>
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

// A write of palette entry 0 while the beam was at `line` (0 = the first shown
// scan line; negative in the blanking before it), and the colour it gave.
struct Colour0Change {
  double line;
  uint32_t rgb;
};

// The CPU meter as the tube showed it: in a 320x200 picture (two scan lines a
// row), every pixel of the entry-0 colour shown now (`shown0`) takes instead
// the entry-0 colour that was in force when the beam drew the first scan line
// of its row: `at_retrace` until the first of `changes` (in beam order), then
// each change from its line on. Returns whether any row got another colour.
bool paint_cpu_meter(RgbImage& image, const std::vector<Colour0Change>& changes, uint32_t at_retrace, uint32_t shown0);

// The aspect the tube gave the picture: every mode fills a 4:3 area.
constexpr double kDisplayAspect = 4.0 / 3.0;

// Scales `source` with nearest neighbour to width x height.
void scale_nearest(const RgbImage& source, int width, int height, RgbImage& scaled);

// Scales `source` to width x height by area averaging: each output pixel is the
// mean of the source area it covers, partly covered source pixels counting by
// the share they contribute. Integer weights, rounded to nearest, so the result
// is the same on every machine. Works for enlarging as well as shrinking.
void scale_area_average(const RgbImage& source, int width, int height, RgbImage& scaled);

// Time of day in hundredths of a second since midnight, from the system clock.
int64_t wall_clock_hundredths();

// The VGA's vertical retrace as a drift-free schedule for hosts that run in
// real time: pulse k begins k frame periods after the moment the mode was set
// and lasts about two scan lines. 449 lines a frame in modes 0 and 13 (70 Hz),
// 525 in mode 12 (60 Hz), each line 800 dots of the 25.175 MHz dot clock.
class RetraceSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts the timing of `mode` at `now`: a mode set restarts the display.
  void restart(int mode, Clock::time_point now);
  int mode() const { return mode_; }
  // Seconds from one pulse to the next.
  double period() const { return period_; }
  // The last pulse that has begun at t (0 at the restart).
  long pulse_at(Clock::time_point t) const;
  // The pulse whose end a retrace wait starting at t returns after: the one in
  // progress if t falls inside a pulse, otherwise the next one.
  long pulse_to_wait_for(Clock::time_point t) const;
  Clock::time_point pulse_start(long pulse) const;
  Clock::time_point pulse_end(long pulse) const;

 private:
  int mode_ = 13;
  double period_ = 0;
  Clock::time_point anchor_{};
};

// Writes an 8-bit RGB PNG; returns false (with errno set) when the file cannot be written.
bool write_png(const std::string& path, const RgbImage& image);

// CRC-32 (zlib's) of the picture memory of the current mode and of the 768 DAC bytes.
uint32_t picture_crc(const Screen& screen);
uint32_t palette_crc(const Screen& screen);

}  // namespace vrk
