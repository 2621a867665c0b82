// Time for the hosts that run in real time (window, terminal): the VGA's
// vertical retrace as a drift-free schedule, and the time of day.
#pragma once

#include <chrono>
#include <cstdint>

#include "common/screen.hpp"

namespace vrk {

// The VGA's timing. A scan line is 800 dots of the 25.175 MHz dot clock. A
// frame is 449 lines in modes 0 and 13 (70.086 Hz) and 525 in mode 12
// (59.940 Hz). The retrace pulse lasts two lines; it ends at line 414 of 449
// (492 of 525), and the first shown line follows the blanking after it.
constexpr double kDotClockHz = 25.175e6;
constexpr double kDotsPerLine = 800.0;
constexpr double kLineSeconds = kDotsPerLine / kDotClockHz;
constexpr int kFrameLines70 = 449;
constexpr int kFrameLines60 = 525;
constexpr int kRetracePulseLines = 2;
constexpr double kRetracePulseSeconds = kRetracePulseLines * kLineSeconds;
// Lines of blanking from the end of the retrace pulse to the first shown line:
// 35 in modes 0 and 13, 33 in mode 12.
constexpr int kBlankingLinesAfterPulse70 = kFrameLines70 - 414;
constexpr int kBlankingLinesAfterPulse60 = kFrameLines60 - 492;

// The VGA's vertical retrace as a drift-free schedule: pulse k begins k frame
// periods after the moment the mode was set (a mode set restarts the display),
// so rounding never adds up. Modes 0 and 13 run at 70.086 Hz, mode 12 at 59.940 Hz.
class RetraceSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts the timing of `mode` at `now`.
  void restart(ScreenMode mode, Clock::time_point now);
  ScreenMode mode() const { return mode_; }
  // Seconds from one pulse to the next.
  double period() const { return period_; }
  // Seconds from the restart to t.
  double seconds_since_restart(Clock::time_point t) const;
  // The last pulse that has begun at t (0 at the restart).
  long pulse_at(Clock::time_point t) const;
  // The pulse whose end a retrace wait starting at t returns after: the one in
  // progress if t falls inside a pulse, otherwise the next one.
  long pulse_to_wait_for(Clock::time_point t) const;
  Clock::time_point pulse_start(long pulse) const;
  Clock::time_point pulse_end(long pulse) const;
  // The beam's scan line at t within its frame, counted from the first shown
  // line (0); negative in the pulse and the blanking before that line.
  double beam_line(Clock::time_point t) const;

 private:
  ScreenMode mode_ = ScreenMode::graphics_320x200;
  double period_ = kFrameLines70 * kLineSeconds;
  Clock::time_point anchor_{};
};

// Time of day in hundredths of a second since midnight, from the system clock.
int64_t wall_clock_hundredths();

}  // namespace vrk
