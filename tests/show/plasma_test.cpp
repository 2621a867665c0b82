/*
 * Checks the plasma parts at three levels: the table fills, palettes and single draw_plasma calls
 * on a PartRig machine; the four whole runs, whose retrace counts, key handling and pictures are
 * read through the host's on_retrace callback; and the show replayed headless, where each run's
 * frame count is the length of a stretch of trace lines showing its palette. DrawnArea finds what
 * a draw writes by drawing on two screens with different fills, because a pixel that happens to
 * equal one fill still differs from the other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "demo/show/plasma_engine.hpp"
#include "show/frame_hook.hpp"
#include "show/headless_runs.hpp"

namespace vrk {
namespace {

using testing::PartRig;

// shape 3 is expected to write only scratch_a, so scratch_b and scratch_c are first filled with
// 999 to show which tables a fill leaves alone.
TEST(PlasmaTables, SampleValuesOfEachShape) {
  struct Case {
    int shape, index, sa, sb, sc;
    bool writes_b_and_c;
  };
  const Case cases[] = {
      {1, 1, 2, 8, 4, true},
      {2, 100, 127, -62, 12, true},
      {3, 100, 75, 0, 0, false},
      {4, 100, -43, 54, 71, true},
  };
  for (const Case& c : cases) {
    PartRig rig;
    Demo& demo = *rig.demo;
    demo.scratch_b.fill(999);
    demo.scratch_c.fill(999);
    fill_plasma_tables(demo, c.shape);
    EXPECT_EQ(demo.scratch_a[c.index], c.sa) << "shape " << c.shape;
    if (c.writes_b_and_c) {
      EXPECT_EQ(demo.scratch_b[c.index], c.sb) << "shape " << c.shape;
      EXPECT_EQ(demo.scratch_c[c.index], c.sc) << "shape " << c.shape;
    } else {
      EXPECT_EQ(demo.scratch_b[c.index], 999) << "shape 3 writes only scratch_a";
      EXPECT_EQ(demo.scratch_c[c.index], 999);
    }
  }
}

// A neighbour outside the table is skipped through contains, so a range that reaches a table's end
// is checked on its other side only.
TEST(PlasmaTables, FillOnlyTheirRangeAndKeepTheRest) {
  struct Case {
    int shape, first, last;
  };
  for (const Case& c : {Case{1, -128, 730}, Case{2, -698, 890}, Case{3, -741, 1024}}) {
    PartRig rig;
    Demo& demo = *rig.demo;
    demo.scratch_a.fill(999);
    fill_plasma_tables(demo, c.shape);
    if (demo.scratch_a.contains(c.first - 1)) {
      EXPECT_EQ(demo.scratch_a[c.first - 1], 999) << "shape " << c.shape;
    }
    if (demo.scratch_a.contains(c.last + 1)) {
      EXPECT_EQ(demo.scratch_a[c.last + 1], 999) << "shape " << c.shape;
    }
    EXPECT_NE(demo.scratch_a[c.first], 999) << "shape " << c.shape;
    EXPECT_NE(demo.scratch_a[c.last], 999) << "shape " << c.shape;
  }
}

// Entries 63/64, 127/128 and 191/192 are pairs with the same colour, so each band's last entry and
// the next band's first entry match.
TEST(PlasmaPalette, EntriesAtTheBandEdges) {
  struct Case {
    int palette, entry, red, green, blue;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 0},      {1, 63, 63, 0, 63},  {1, 64, 63, 0, 63}, {1, 100, 63, 36, 27}, {1, 127, 63, 63, 0},
      {1, 128, 63, 63, 0},  {1, 191, 63, 0, 0},  {1, 192, 63, 0, 0}, {1, 255, 0, 0, 0},    {2, 1, 1, 1, 0},
      {2, 2, 2, 1, 0},      {2, 63, 63, 42, 0},  {2, 64, 63, 42, 0}, {2, 127, 0, 63, 0},   {2, 128, 0, 63, 0},
      {2, 191, 21, 0, 63},  {2, 192, 21, 0, 63}, {2, 255, 0, 0, 0},  {4, 10, 5, 2, 5},     {4, 127, 63, 31, 63},
      {4, 128, 63, 31, 63}, {4, 250, 2, 1, 2},
  };
  for (const Case& c : cases) {
    PartRig rig;
    // A fresh rig for each case, so no palette is left over from the one before.
    set_plasma_palette(rig.pc, c.palette);
    EXPECT_EQ(rig.colour(c.entry), (std::array<int, 3>{c.red, c.green, c.blue}))
        << "palette " << c.palette << " entry " << c.entry;
  }
}

// Which pixels of the 64 KiB frame-buffer memory one draw_plasma call writes:
// the same call on two screens filled with different values, a pixel counting
// as drawn where either screen changed.
struct DrawnArea {
  // Both vectors cover the whole 64 KiB of frame-buffer memory, including the unseen tail past
  // byte 64000 that the lower shapes reach.
  std::vector<bool> drawn = std::vector<bool>(65536, false);
  std::vector<uint8_t> values = std::vector<uint8_t>(65536, 0);
  bool at(int x, int y) const { return drawn[static_cast<size_t>(y * 320 + x)]; }
};

// Each screen gets its own rig, its own tables and a copy of start, so both draws begin from the
// same phase. A pixel counts as drawn if it differs from either fill: a value of 0x55 leaves the
// first screen unchanged but still shows on the 0xAA one.
DrawnArea draw_on_two_screens(int shape, const PlasmaState& start, int16_t width, int16_t height, int16_t x,
                              int16_t y) {
  DrawnArea area;
  for (uint8_t background : {uint8_t{0x55}, uint8_t{0xAA}}) {
    PartRig rig;
    fill_plasma_tables(*rig.demo, shape);
    rig.fill_screen(background);
    PlasmaState state = start;
    draw_plasma(*rig.demo, state, shape, width, height, x, y);
    for (size_t i = 0; i < 65536; ++i) {
      if (rig.pc.frame_buffer()[i] != background) {
        area.drawn[i] = true;
        area.values[i] = rig.pc.frame_buffer()[i];
      }
    }
  }
  return area;
}

// The expected rectangle for each case: for example the first case covers columns 60..260 and rows
// 36..166, which is 201 by 131 pixels.
TEST(DrawPlasma, DrawsTheClippedRectangleAndNeverColumnZero) {
  struct Case {
    int shape;
    int16_t width, height, x, y;
    int left, top, right, bottom;  // screen pixels drawn; left > right when none
  };
  const Case cases[] = {
      {1, 200, 130, 60, 35, 60, 36, 260, 166},    // shapes 1 and 2 draw one row lower
      {1, 200, 130, 60, 150, 60, 151, 260, 200},  // down to row 200, in the hidden tail
      {1, 200, 130, 60, 494, 1, 0, 0, 0},         // below the screen: nothing
      {2, 256, 176, 32, 12, 32, 13, 288, 189},    // the open window
      {2, 2, 2, 159, 99, 159, 100, 161, 102},     // the closed window
      {3, 319, 199, 0, 0, 1, 0, 319, 199},        // column 0 is never drawn
      {3, 319, -2, 0, 0, 1, 0, 0, 0},             // a negative height draws nothing
      {4, 319, 299, 0, 0, 1, 0, 319, 199},        // clipped at row 199
  };
  for (const Case& c : cases) {
    const DrawnArea area = draw_on_two_screens(c.shape, PlasmaState{}, c.width, c.height, c.x, c.y);
    int drawn = 0;
    bool inside_all_drawn = true;
    for (int y = 0; y <= 204; ++y) {
      for (int x = 0; x < 320; ++x) {
        // Row 204 runs past the 64 KiB at x = 256, so offsets from 65536 on are skipped rather
        // than read out of range.
        if (y * 320 + x >= 65536) continue;
        const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
        if (area.at(x, y)) ++drawn;
        if (inside && !area.at(x, y)) inside_all_drawn = false;
      }
    }
    // Both bounds are inclusive; for example shape 3 at width 319 draws columns 1..319 and rows
    // 0..199, which is 319 * 200 pixels.
    const int expected = c.left > c.right ? 0 : (c.right - c.left + 1) * (c.bottom - c.top + 1);
    EXPECT_EQ(drawn, expected) << "shape " << c.shape << " at " << c.x << "," << c.y;
    EXPECT_TRUE(inside_all_drawn) << "shape " << c.shape << " at " << c.x << "," << c.y;
    for (int y = 0; y < 200; ++y) ASSERT_FALSE(area.at(0, y)) << "shape " << c.shape << " drew column 0";
  }
}

// Each shape's phase counts 0..period - 1 and wraps, while plasma_clock keeps counting; a height
// of -1 draws nothing but still steps both.
TEST(DrawPlasma, PhaseAndClockAdvanceEvenWhenNothingIsDrawn) {
  struct Case {
    int shape;
    int16_t period;
  };
  for (const Case& c : {Case{1, 284}, Case{2, 284}, Case{3, 491}, Case{4, 504}}) {
    PartRig rig;
    fill_plasma_tables(*rig.demo, c.shape);
    PlasmaState state;
    // period - 1 calls take the phase from 0 to period - 1; the next call wraps it to 0 and brings
    // the clock to period.
    for (int call = 1; call < c.period; ++call) draw_plasma(*rig.demo, state, c.shape, 319, -1, 0, 0);
    EXPECT_EQ(state.plasma_phase, c.period - 1) << "shape " << c.shape;
    draw_plasma(*rig.demo, state, c.shape, 319, -1, 0, 0);
    EXPECT_EQ(state.plasma_phase, 0) << "shape " << c.shape << " wraps at its period";
    EXPECT_EQ(state.plasma_clock, c.period) << "shape " << c.shape;
  }
}

// Mode 1 samples the tables 128 entries before or after each pixel, the sign
// flipping pixel by pixel: the first pixel takes -128 after an even phase and
// +128 after an odd one, such as 283 in the call that wraps the phase to 0.
TEST(DrawPlasma, ModeOneCheckerboardAndPhaseWrap) {
  // The tables are built for shape 1 exactly as draw_on_two_screens builds them, so the expected
  // sums line up with what it draws.
  PartRig tables;
  fill_plasma_tables(*tables.demo, 1);
  const ScratchTable& sa = tables.demo->scratch_a;
  const ScratchTable& sb = tables.demo->scratch_b;
  const ScratchTable& sc = tables.demo->scratch_c;
  // The pixel value is SC at column + m, SA at column + m + t and SB at row + m, summed and cut to
  // a byte by the cast; m is -128 or +128 and t is the phase after the call.
  const auto expected = [&](int column, int row, int m, int t) {
    return static_cast<uint8_t>(sc[column + m] + sa[column + m + t] + sb[row + m]);
  };

  // Phase 0 before the call: the first pixel reads SC[-128]; the new phase is 1.
  const DrawnArea even = draw_on_two_screens(1, PlasmaState{}, 200, 130, 60, 35);
  EXPECT_EQ(even.values[36 * 320 + 60], expected(0, 0, -128, 1));
  // The next pixel flips to +128.
  EXPECT_EQ(even.values[36 * 320 + 61], expected(1, 0, 128, 1));
  // 201 columns: the second row starts with the sign the first row ended with, flipped.
  EXPECT_EQ(even.values[37 * 320 + 60], expected(0, 1, 128, 1));
  EXPECT_EQ(even.values[37 * 320 + 61], expected(1, 1, -128, 1));

  // 283 is the last phase before shape 1's period of 284, so the call wraps the phase to 0 and t
  // is 0; the odd phase makes the first pixel take +128.
  PlasmaState before_wrap;
  before_wrap.plasma_phase = 283;
  const DrawnArea wrap = draw_on_two_screens(1, before_wrap, 200, 130, 60, 35);
  EXPECT_EQ(wrap.values[36 * 320 + 60], expected(0, 0, 128, 0));
  EXPECT_EQ(wrap.values[36 * 320 + 61], expected(1, 0, -128, 0));
}

// The panel starts at 500, below the screen, rises under a velocity of -6.3, first reaches the
// screen (197) in frame 52, stops when panel_gain reaches 0 in frame 112, holds at 35 to frame 500
// and then slides down, going past row 199 in frame 577.
TEST(PanelMotion, RisesStopsAndSlidesOut) {
  PlasmaState state;
  state.panel_velocity = -6.3f;
  state.panel_gain = 1.0f;
  state.panel_position = 500.0f;
  state.panel_y = 500;
  std::vector<int> panel_y(601);
  int first_below_screen = 0;
  int velocity_zero_from = 0;
  for (int frame = 1; frame <= 600; ++frame) {
    state.run_frame = static_cast<int16_t>(frame);
    update_panel_motion(state);
    panel_y[static_cast<size_t>(frame)] = state.panel_y;
    // Only frames after 500 count, so the start, when the panel is also below the screen, is not
    // mistaken for the slide out.
    if (frame > 500 && first_below_screen == 0 && state.panel_y > 199) first_below_screen = frame;
    if (velocity_zero_from == 0 && state.panel_gain == 0) velocity_zero_from = frame;
  }
  EXPECT_EQ(panel_y[1], 494);
  EXPECT_EQ(panel_y[50], 207);
  EXPECT_EQ(panel_y[52], 197);
  EXPECT_EQ(panel_y[85], 70);
  EXPECT_EQ(panel_y[110], 35);
  EXPECT_EQ(velocity_zero_from, 112);
  EXPECT_EQ(panel_y[500], 35);
  EXPECT_EQ(panel_y[501], 37);
  EXPECT_EQ(first_below_screen, 577);
}

// Rows -2 and -1 are skipped while row 0 is cleared; rows 202..203 lie in the unseen tail and are
// cleared; rows 492..494 lie wholly outside the memory; columns 60..260 are inclusive.
TEST(ClearRect, WritesOnlyRowsInsideTheFrameBufferMemory) {
  PartRig rig;
  rig.fill_screen(7);
  clear_rect(rig.pc, 60, -2, 260, 0);
  clear_rect(rig.pc, 60, 202, 260, 204);
  clear_rect(rig.pc, 60, 492, 260, 494);
  const uint8_t* memory = rig.pc.frame_buffer();
  for (int x = 0; x < 320; ++x) {
    const bool cleared = x >= 60 && x <= 260;
    EXPECT_EQ(memory[x], cleared ? 0 : 7) << "row 0";
    EXPECT_EQ(memory[320 + x], 7) << "row 1";
    EXPECT_EQ(memory[202 * 320 + x], cleared ? 0 : 7) << "row 202, in the hidden tail";
    EXPECT_EQ(memory[203 * 320 + x], cleared ? 0 : 7) << "row 203";
  }
  // Row 204 would end beyond the 64 KiB: it is skipped as a whole.
  for (int offset = 204 * 320; offset < 65536; ++offset) EXPECT_EQ(memory[offset], 7);
}

// --- whole runs ----------------------------------------------------------

using RunPart = PartOutcome (*)(Demo&);

// threshold is the first vsync level at which the frame loop stops waiting for the retrace.
struct RunCase {
  const char* name;
  RunPart run;
  int frames;
  int threshold;
};

const RunCase kRuns[] = {
    {"rising panel", run_plasma_rising_panel, 600, 5},
    {"curtain", run_plasma_curtain, 1001, 4},
    {"deep curtain", run_plasma_deep_curtain, 801, 4},
    {"window", run_plasma_window, 1000, 4},
};

constexpr int kFadeSteps = 63;

// For example the curtain at level 4 waits only for the 63 fade steps, and at level 5 it waits for
// nothing at all.
TEST(PlasmaRuns, FrameCountsAndWhichLevelsWait) {
  for (const RunCase& c : kRuns) {
    for (int16_t level : {0, 1, 2, 3, 4, 5}) {
      PartRig rig(level);
      EXPECT_EQ(c.run(*rig.demo), PartOutcome::finished);
      const int frame_waits = level < c.threshold ? c.frames : 0;
      const int fade_waits = level < 5 ? kFadeSteps : 0;
      EXPECT_EQ(rig.host.retraces, frame_waits + fade_waits) << c.name << " at level " << level;
      EXPECT_EQ(rig.colour(0), (std::array<int, 3>{0, 0, 0})) << c.name;
    }
  }
}

// At level 1 entry 0 is black during every wait of the frame loop and red while
// a frame is drawn: two writes a frame, plus the black before the closing fade.
TEST(PlasmaRuns, MeterAtLevelOne) {
  // The level 0 run gives the baseline count of writes to entry 0, so the difference counts only
  // the meter's writes. The hook looks only at waits up to the run's frame count, which are the
  // frame loop's waits; the fade waits come after them.
  for (const RunCase& c : kRuns) {
    PartRig plain(0);
    c.run(*plain.demo);
    PartRig metered(1);
    bool black_while_waiting = true;
    metered.host.on_retrace = [&](int retrace) {
      if (retrace <= c.frames && metered.colour(0) != std::array<int, 3>{0, 0, 0}) black_while_waiting = false;
    };
    c.run(*metered.demo);
    EXPECT_TRUE(black_while_waiting) << c.name;
    EXPECT_EQ(metered.host.colour0_writes - plain.host.colour0_writes, 2 * c.frames + 1) << c.name;
  }
}

TEST(PlasmaRuns, EscapeQuitsAtOnceAndSpaceFadesOut) {
  constexpr int kKeyFrame = 50;
  for (const RunCase& c : kRuns) {
    for (const char* key : {"\x1b", " "}) {
      PartRig rig(0);
      // Typed during frame 49's wait: the poll of frame 50 sees it.
      rig.host.on_retrace = [&](int retrace) {
        if (retrace == kKeyFrame - 1) rig.host.type({key});
      };
      const PartOutcome outcome = c.run(*rig.demo);
      if (key[0] == ' ') {
        EXPECT_EQ(outcome, PartOutcome::finished) << c.name;
        // The key is seen in frame 50 before that frame waits, so 49 frame waits are followed by
        // the 63 fade steps.
        EXPECT_EQ(rig.host.retraces, kKeyFrame - 1 + kFadeSteps) << c.name;
        EXPECT_EQ(rig.colour(0), (std::array<int, 3>{0, 0, 0})) << c.name;
        EXPECT_EQ(rig.pixel(160, 100), 0) << c.name << ": the screen is cleared";
      } else {
        EXPECT_EQ(outcome, PartOutcome::quit) << c.name;
        EXPECT_EQ(rig.host.retraces, kKeyFrame - 1) << c.name << ": no fade";
      }
    }
  }
}

// Frames 1..51 of the rising panel draw nothing visible: the panel is still
// below the screen (panel_y 197 in frame 52).
TEST(PlasmaRuns, RisingPanelAppearsInFrameFiftyTwo) {
  // The screen is filled with 0x55 so an untouched picture can be recognised; last_untouched ends
  // as the latest wait at which all 64000 visible bytes are unchanged.
  PartRig rig(0);
  rig.fill_screen(0x55);
  int last_untouched = 0;
  rig.host.on_retrace = [&](int retrace) {
    const uint8_t* screen = rig.pc.frame_buffer();
    if (retrace <= 600 && std::all_of(screen, screen + 64000, [](uint8_t v) { return v == 0x55; }))
      last_untouched = retrace;
  };
  run_plasma_rising_panel(*rig.demo);
  EXPECT_EQ(last_untouched, 51);
}

// The picture a run shows at the wait of chosen frames, on a screen that was
// filled with `background` before the run started.
std::vector<std::vector<uint8_t>> pictures_at(RunPart run, uint8_t background, const std::vector<int>& frames) {
  // The copies are taken in retrace order, so callers can index pictures by position in frames
  // only when frames is in ascending order.
  PartRig rig(0);
  rig.fill_screen(background);
  std::vector<std::vector<uint8_t>> pictures;
  rig.host.on_retrace = [&](int retrace) {
    if (std::find(frames.begin(), frames.end(), retrace) != frames.end())
      pictures.emplace_back(rig.pc.frame_buffer(), rig.pc.frame_buffer() + 64000);
  };
  run(*rig.demo);
  return pictures;
}

TEST(PlasmaRuns, WindowOpensAndCloses) {
  // Pictures 0..4 are these frames in order; the two backgrounds separate drawn pixels (changed on
  // either screen) from black ones (0 on both).
  const std::vector<int> frames = {127, 214, 726, 727, 846};
  const auto first = pictures_at(run_plasma_window, 0x55, frames);
  const auto second = pictures_at(run_plasma_window, 0xAA, frames);
  ASSERT_EQ(first.size(), frames.size());
  const auto drawn = [&](size_t picture, int x, int y) {
    const size_t i = static_cast<size_t>(y * 320 + x);
    return first[picture][i] != 0x55 || second[picture][i] != 0xAA;
  };
  const auto black = [&](size_t picture, int x, int y) {
    const size_t i = static_cast<size_t>(y * 320 + x);
    return first[picture][i] == 0 && second[picture][i] == 0;
  };
  // Frame 127: 257 columns (32..288) on rows 100..102.
  for (int x = 32; x <= 288; ++x) EXPECT_TRUE(drawn(0, x, 101)) << x;
  EXPECT_FALSE(drawn(0, 31, 101));
  EXPECT_FALSE(drawn(0, 289, 101));
  EXPECT_FALSE(drawn(0, 160, 99));
  EXPECT_FALSE(drawn(0, 160, 103));
  // Frame 214: 177 rows (13..189).
  for (int y = 13; y <= 189; ++y) EXPECT_TRUE(drawn(1, 160, y)) << y;
  EXPECT_FALSE(drawn(1, 160, 12));
  EXPECT_FALSE(drawn(1, 160, 190));
  EXPECT_FALSE(drawn(1, 31, 100));
  // Frame 727: back to 3 columns; the black lines have erased everything the
  // window left, column 158 in this very frame.
  bool column_158_plasma_in_726 = false;
  // Column 158 still shows plasma in frame 726, so the all-black check of frame 727 shows that the
  // black lines erased it within that one frame.
  for (int y = 13; y <= 189; ++y) column_158_plasma_in_726 |= !black(2, 158, y);
  EXPECT_TRUE(column_158_plasma_in_726);
  for (int y = 13; y <= 189; ++y) {
    for (int x = 32; x <= 288; ++x) {
      if (x >= 159 && x <= 161) continue;
      ASSERT_TRUE(black(3, x, y)) << x << "," << y;
    }
  }
  EXPECT_FALSE(drawn(3, 31, 100));
  // Frame 846: 3 rows (100..102), everything else of the window erased.
  for (int y = 13; y <= 189; ++y) {
    for (int x = 159; x <= 161; ++x) {
      if (y >= 100 && y <= 102) continue;
      ASSERT_TRUE(black(4, x, y)) << x << "," << y;
    }
  }
  EXPECT_FALSE(drawn(4, 160, 12));
}

TEST(PlasmaRuns, CurtainsUnrollAndRollBackToBlack) {
  struct Case {
    const char* name;
    RunPart run;
    int last_frame;
    int full_frame;   // first frame that covers rows 0..199
    int short_frame;  // first frame whose plasma ends above row 199 again
  };
  for (const Case& c : {Case{"curtain", run_plasma_curtain, 1001, 199, 801},
                        Case{"deep curtain", run_plasma_deep_curtain, 801, 199, 601}}) {
    // Frame 10, the frames either side of full coverage and of the curtain's shortening, and the
    // last frame, in ascending order as pictures_at needs.
    const std::vector<int> frames = {10,          c.full_frame - 1, c.full_frame, c.short_frame - 1, c.short_frame,
                                     c.last_frame};
    const auto pictures = pictures_at(c.run, 0x55, frames);
    ASSERT_EQ(pictures.size(), frames.size()) << c.name;
    const auto at = [&](size_t picture, int x, int y) { return pictures[picture][static_cast<size_t>(y * 320 + x)]; };
    const auto row_untouched = [&](size_t picture, int y) {
      for (int x = 0; x < 320; ++x)
        if (at(picture, x, y) != 0x55) return false;
      return true;
    };
    EXPECT_FALSE(row_untouched(0, 10)) << c.name << ": frame 10 covers rows 0..10";
    EXPECT_TRUE(row_untouched(0, 11)) << c.name;
    EXPECT_TRUE(row_untouched(1, 199)) << c.name;
    EXPECT_FALSE(row_untouched(2, 199)) << c.name;
    // Even a full-height frame leaves column 0 at its 0x55 fill.
    EXPECT_EQ(at(2, 0, 100), 0x55) << c.name << ": column 0 is never drawn";
    int plasma_in_last_row = 0;
    for (int x = 1; x < 320; ++x) plasma_in_last_row += at(3, x, 199) != 0 ? 1 : 0;
    EXPECT_GT(plasma_in_last_row, 0) << c.name;
    for (int x = 0; x < 320; ++x) EXPECT_EQ(at(4, x, 199), 0) << c.name << ": the box erases row 199";
    const auto& last = pictures.back();
    EXPECT_TRUE(std::all_of(last.begin(), last.end(), [](uint8_t v) { return v == 0; }))
        << c.name << ": black in its last frame";
  }
}

}  // namespace
}  // namespace vrk

// --- in the show, replayed headless -----------------------------------------

namespace vrk {
namespace {

// The CRC of one plasma palette, in the spelling the trace uses, to find that run's stretch of
// trace lines.
std::string plasma_palette_crc(int palette) {
  PartRig rig;
  set_plasma_palette(rig.pc, palette);
  return testing::palette_crc(rig.pc.dac());
}

// Curtain and window share palette 2, so they show up as two stretches, 1001 and 1000 waits long;
// at level 4 only the rising panel waits, as its threshold of 5 implies.
TEST(PlasmaShow, FourRunsInTheShowAndTheLevelsThatWait) {
  const std::string panel = plasma_palette_crc(1), curtain = plasma_palette_crc(2), deep = plasma_palette_crc(4);
  struct Case {
    int level;
    std::vector<int> panel, curtain_and_window, deep;
  };
  for (const Case& c :
       {Case{0, {600}, {1001, 1000}, {801}}, Case{1, {600}, {1001, 1000}, {801}}, Case{4, {600}, {}, {}}}) {
    const auto stretches = testing::palette_stretches(testing::run_show(c.level).trace);
    EXPECT_EQ(testing::stretch_lengths(stretches, panel), c.panel) << "level " << c.level;
    EXPECT_EQ(testing::stretch_lengths(stretches, curtain), c.curtain_and_window) << "level " << c.level;
    EXPECT_EQ(testing::stretch_lengths(stretches, deep), c.deep) << "level " << c.level;
  }
}

TEST(PlasmaShow, SpaceInFrameFiftyStartsTheCurtainEscapeTheEndScreen) {
  const std::string panel = plasma_palette_crc(1), curtain = plasma_palette_crc(2);
  // frame_1 is the tick of the panel's first wait, so frame_1 + 48 is the tick of its 49th.
  const long frame_1 = testing::first_tick_of(testing::palette_stretches(testing::run_show(0).trace), panel);
  ASSERT_GT(frame_1, 0);
  // Pressed during frame 49's wait, seen by the poll of frame 50.
  const std::string at_frame_49 = "@" + std::to_string(frame_1 + 48);
  const auto spaced = testing::palette_stretches(testing::run_show(0, at_frame_49 + " {space}").trace);
  EXPECT_EQ(testing::stretch_lengths(spaced, panel), std::vector<int>{49});
  // After Space the show goes on to the curtain and the window at full length.
  EXPECT_EQ(testing::stretch_lengths(spaced, curtain), (std::vector<int>{1001, 1000}));
  const auto escaped = testing::run_show(0, at_frame_49 + " {esc}");
  const auto stretches = testing::palette_stretches(escaped.trace);
  EXPECT_EQ(testing::stretch_lengths(stretches, panel), std::vector<int>{49});
  EXPECT_TRUE(testing::stretch_lengths(stretches, curtain).empty());
  // Only the end screen's fade follows the panel's last frame.
  ASSERT_FALSE(escaped.trace.empty());
  // The last line comes 63 ticks after the panel's 49th wait: the end screen's fade and nothing
  // else.
  EXPECT_EQ(testing::trace_tick(escaped.trace.back()), frame_1 + 48 + 63);
}

}  // namespace
}  // namespace vrk
