// The CPU meter as the tube showed it (level 1 of the show). The programs set
// palette entry 0 to red when a frame's drawing starts and back to grey when
// it is done; on the PC the beam drew each scan line in the entry-0 colour of
// that moment, so the red band's height showed the time the frame took. A host
// in real time stamps every write of entry 0 with the beam line of the moment
// and paints each row of the next picture with the colour in force when the
// beam drew it. Nothing here needs a window.
#pragma once

#include <cstdint>
#include <vector>

#include "host/present.hpp"

namespace vrk {

// A write of palette entry 0 while the beam was at `line` (0 = the first shown
// scan line; negative in the blanking before it), and the colour it gave.
struct Colour0Change {
  double line;
  uint32_t rgb;
};

// In a 320x200 picture (two scan lines a row), every pixel of the entry-0
// colour shown now (`shown0`) takes instead the entry-0 colour that was in
// force when the beam drew the first scan line of its row: `at_retrace` until
// the first of `changes` (in beam order), then each change from its line on.
// Returns whether any row got another colour.
bool paint_cpu_meter(RgbImage& image, const std::vector<Colour0Change>& changes, uint32_t at_retrace, uint32_t shown0);

// The writes of entry 0 during one frame, painted into its picture at the retrace.
class CpuMeter {
 public:
  // A frame starts (at a retrace, or a restart of the display's timing) with
  // `colour0` in entry 0.
  void start_frame(uint32_t colour0) {
    changes_.clear();
    at_retrace_ = colour0;
  }
  // Entry 0 became `colour0` while the beam was at `line`.
  void colour0_written(double line, uint32_t colour0) { changes_.push_back({line, colour0}); }
  // Whether the frame's picture must be painted afresh even if the screen did
  // not change: entry 0 was written, or the last picture showed bands.
  bool needs_painting() const { return !changes_.empty() || bands_shown_; }
  // Paints the frame's bands into the picture of a screen in `mode` (only the
  // 320x200 mode has them), `colour0` being entry 0's colour now.
  void paint(RgbImage& picture, ScreenMode mode, uint32_t colour0) {
    bands_shown_ = mode == ScreenMode::graphics_320x200 && paint_cpu_meter(picture, changes_, at_retrace_, colour0);
  }

 private:
  std::vector<Colour0Change> changes_;
  uint32_t at_retrace_ = 0;
  bool bands_shown_ = false;
};

}  // namespace vrk
