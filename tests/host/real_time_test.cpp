// The VGA's retrace schedule that the real-time hosts keep: pulses counted
// from the mode set, the two-line pulse a retrace wait ends after, and the
// beam line the CPU meter stamps colour changes with.
#include "host/real_time.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace vrk {
namespace {

using Clock = RetraceSchedule::Clock;

Clock::duration lines(double count) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(count * kLineSeconds));
}

TEST(RetraceSchedule, PulsesWaitsAndBeamLinesFollowTheVgaTiming) {
  using enum ScreenMode;
  struct Case {
    ScreenMode mode;
    double lines_after_start;  // since the start of pulse 0
    long pulse_at;
    long pulse_to_wait_for;
    double beam_line;
  };
  // A frame of modes 0 and 13: the 2-line pulse, 35 lines of blanking, the
  // 400 shown lines (200 rows twice), 12 more lines of blanking. Mode 12: the
  // pulse, 33 lines, 480 shown lines, 10 more.
  const Case cases[] = {
      {graphics_320x200, 0.5, 0, 0, -36.5},   {graphics_320x200, 1.5, 0, 0, -35.5},
      {graphics_320x200, 2.5, 0, 1, -34.5},   {graphics_320x200, 37.5, 0, 1, 0.5},
      {graphics_320x200, 436.5, 0, 1, 399.5}, {graphics_320x200, 448.5, 0, 1, 411.5},
      {graphics_320x200, 449.5, 1, 1, -36.5}, {text_80x25, 5 * 449 + 3.5, 5, 6, -33.5},
      {graphics_640x480, 0.5, 0, 0, -34.5},   {graphics_640x480, 35.5, 0, 1, 0.5},
      {graphics_640x480, 524.5, 0, 1, 489.5}, {graphics_640x480, 525.5, 1, 1, -34.5},
  };
  const Clock::time_point start = Clock::now();
  for (const Case& c : cases) {
    RetraceSchedule schedule;
    schedule.restart(c.mode, start);
    const Clock::time_point t = start + lines(c.lines_after_start);
    SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(c.mode) << ", " << c.lines_after_start
                                      << " lines in");
    EXPECT_EQ(schedule.pulse_at(t), c.pulse_at);
    EXPECT_EQ(schedule.pulse_to_wait_for(t), c.pulse_to_wait_for);
    EXPECT_NEAR(schedule.beam_line(t), c.beam_line, 1e-3);
  }
}

TEST(RetraceSchedule, RatesAreTheVgasAndPulsesNeverDrift) {
  const Clock::time_point start = Clock::now();
  RetraceSchedule schedule;
  schedule.restart(ScreenMode::graphics_320x200, start);
  EXPECT_NEAR(1 / schedule.period(), 70.086, 0.001);
  EXPECT_NEAR(std::chrono::duration<double>(schedule.pulse_end(3) - schedule.pulse_start(3)).count(), 2 * kLineSeconds,
              2e-9);
  // After an hour, pulse k still begins k periods after the mode set, to the nanosecond.
  const long pulse = 70 * 3600;
  const auto expected = std::chrono::duration<double>(pulse * schedule.period());
  EXPECT_NEAR(std::chrono::duration<double>(schedule.pulse_start(pulse) - start).count(), expected.count(), 2e-9);
  schedule.restart(ScreenMode::graphics_640x480, start);
  EXPECT_NEAR(1 / schedule.period(), 59.940, 0.001);
}

}  // namespace
}  // namespace vrk
