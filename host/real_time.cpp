/*
 * Maps steady-clock instants to VGA retrace pulses and beam lines by measuring every time from the
 * anchor that restart sets, so each pulse time is its number times the period; it also reads the
 * local time of day.
 */
#include "host/real_time.hpp"

#include <cmath>
#include <ctime>

namespace vrk {

namespace {

RetraceSchedule::Clock::duration seconds(double s) {
  return std::chrono::duration_cast<RetraceSchedule::Clock::duration>(std::chrono::duration<double>(s));
}

}  // namespace

void RetraceSchedule::restart(ScreenMode mode, Clock::time_point now) {
  mode_ = mode;
  period_ = (mode == ScreenMode::graphics_640x480 ? kFrameLines60 : kFrameLines70) * kLineSeconds;
  anchor_ = now;
}

double RetraceSchedule::seconds_since_restart(Clock::time_point t) const {
  return std::chrono::duration<double>(t - anchor_).count();
}

long RetraceSchedule::pulse_at(Clock::time_point t) const {
  return static_cast<long>(std::floor(seconds_since_restart(t) / period_));
}

long RetraceSchedule::pulse_to_wait_for(Clock::time_point t) const {
  const double since = seconds_since_restart(t);
  long pulse = static_cast<long>(std::floor(since / period_));
  // A wait that starts inside the two-line pulse ends with that pulse, and a later one with the
  // next pulse. At 70 Hz the period is about 14.27 ms and the pulse 63.6 µs, so 1 ms after the
  // anchor gives pulse 1.
  if (since - pulse * period_ > kRetracePulseSeconds) ++pulse;
  return pulse;
}

RetraceSchedule::Clock::time_point RetraceSchedule::pulse_start(long pulse) const {
  return anchor_ + seconds(pulse * period_);
}

RetraceSchedule::Clock::time_point RetraceSchedule::pulse_end(long pulse) const {
  return anchor_ + seconds(pulse * period_ + kRetracePulseSeconds);
}

double RetraceSchedule::beam_line(Clock::time_point t) const {
  const double since = seconds_since_restart(t);
  const double since_pulse_end = since - std::floor(since / period_) * period_ - kRetracePulseSeconds;
  const int blanking = mode_ == ScreenMode::graphics_640x480 ? kBlankingLinesAfterPulse60 : kBlankingLinesAfterPulse70;
  // In a 70 Hz frame this runs from 0 - 2 - 35 = -37 at the pulse's start to 0 at the first shown
  // line.
  return since_pulse_end / kLineSeconds - blanking;
}

int64_t wall_clock_hundredths() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // For 13:05:07.456 this gives ((13 * 60 + 5) * 60 + 7) * 100 + 45 = 4710745.
  return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 100 + now.tv_nsec / 10000000;
}

}  // namespace vrk
