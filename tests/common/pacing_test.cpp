/*
 * Tests of the `Pacing` helpers, each built on a machine and a level, that fade the palette and
 * wait for retraces. The test host counts retraces and colour-0 writes, which shows how the level
 * changes pacing: levels 5 and up skip the waits, and only level 1 shows the CPU meter.
 * `save_palette` comes before a fade so that the fade has a palette to start from and return to.
 */
#include "common/pacing.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace vrk {
namespace {

// `machine` is declared before `pacing`, so it is constructed first, and `pacing` can take
// `machine.pc` in the initialiser list.
struct PacingFixture {
  explicit PacingFixture(int16_t level) : pacing{machine.pc, level} {
    machine.pc.set_screen_mode(ScreenMode::graphics_320x200);
  }
  testing::TestMachine machine;
  Pacing pacing;
  std::array<int, 3> entry(int i) {
    int r, g, b;
    machine.pc.read_dac_entry(i, r, g, b);
    return {r, g, b};
  }
};

// At every level the palette ends all black, but only levels below 5 spend 63 retrace waits on the
// way there.
TEST(Fades, ScreenOutEndsBlackAfterSixtyThreeWaitsBelowLevelFive) {
  for (int16_t level : {0, 1, 4, 5, 7}) {
    PacingFixture f(level);
    fade_screen_out(f.pacing);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(f.entry(i), (std::array{0, 0, 0})) << i;
    EXPECT_EQ(f.machine.host.retraces, level < 5 ? 63 : 0) << "level " << level;
  }
}

// Halves round to the even integer: step 1 of a two-step fade from 1, 3 and 5
// to black writes 0.5 -> 0, 1.5 -> 2 and 2.5 -> 2.
TEST(Fades, FirstStepOfATwoStepFadeRoundsHalvesToEven) {
  // A fade of 2 steps at level 0 is observed after its first retrace wait: the
  // test host counts the wait, and the entry is read back at that moment.
  struct Probe : testing::TestHost {
    Machine* pc = nullptr;
    std::vector<std::array<int, 3>> seen;
    // Reading entry 10 after each wait captures the colour of each fade step.
    void wait_retrace() override {
      TestHost::wait_retrace();
      int r, g, b;
      pc->read_dac_entry(10, r, g, b);
      seen.push_back({r, g, b});
    }
  } host;
  Machine pc(host, "test", vrk::testing::kDataDir);
  host.pc = &pc;
  Pacing pacing{pc, 0};
  pc.set_dac_entry(10, 1, 3, 5);
  save_palette(pacing);
  fade_out_to_colour(pacing, 10, 10, 2, 0, 0, 0);
  ASSERT_EQ(host.seen.size(), 2u);
  EXPECT_EQ(host.seen[0], (std::array{0, 2, 2}));  // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2
  EXPECT_EQ(host.seen[1], (std::array{0, 0, 0}));

  host.seen.clear();
  fade_in_from_colour(pacing, 10, 10, 2, 0, 0, 0);
  EXPECT_EQ(host.seen[0], (std::array{0, 2, 2}));
  // The fade in ends on the saved 1,3,5, which is why `save_palette` ran before the fades.
  EXPECT_EQ(host.seen[1], (std::array{1, 3, 5}));
}

// Zero steps mean no waits and no change. The empty range 5..4 still waits once per step, 3 times,
// but changes nothing.
TEST(Fades, ZeroStepsDoNothingAndAnEmptyRangeStillWaits) {
  PacingFixture f(0);
  f.machine.pc.set_dac_entry(1, 9, 9, 9);
  save_palette(f.pacing);
  fade_out_to_colour(f.pacing, 0, 255, 0, 0, 0, 0);
  EXPECT_EQ(f.machine.host.retraces, 0);
  EXPECT_EQ(f.entry(1), (std::array{9, 9, 9}));
  fade_out_to_colour(f.pacing, 5, 4, 3, 0, 0, 0);
  EXPECT_EQ(f.machine.host.retraces, 3);
  EXPECT_EQ(f.entry(1), (std::array{9, 9, 9}));
}

TEST(FrameWaits, ThresholdsAndTheCpuMeter) {
  struct Case {
    int16_t level;
    int retraces;  // after wait_retraces(140) and metered_frame_wait(4, 0)
    bool meter;
  };
  // Levels 0, 1, 2 and -3 give 140+1 waits, level 4 skips the metered wait, and level 5 waits not
  // at all. Only level 1 writes colour 0 twice, leaving it at 63,0,0.
  for (const Case& c : {Case{0, 141, false}, Case{1, 141, true}, Case{2, 141, false}, Case{4, 140, false},
                        Case{5, 0, false}, Case{-3, 141, false}}) {
    PacingFixture f(c.level);
    wait_retraces(f.pacing, 140);
    const int writes_before = f.machine.host.colour0_writes;
    metered_frame_wait(f.pacing, 4, 0);
    EXPECT_EQ(f.machine.host.retraces, c.retraces) << "level " << c.level;
    EXPECT_EQ(f.machine.host.colour0_writes - writes_before, c.meter ? 2 : 0) << "level " << c.level;
    if (c.meter) {
      EXPECT_EQ(f.entry(0), (std::array{63, 0, 0}));
    }
  }
}

}  // namespace
}  // namespace vrk
