// The intro parts' stages, frame by frame: polls, waits and the CPU meter at
// levels 0, 1 and 5, where the pieces stop, the bracket highlight, and which
// stages see Space and Escape.
#include "intro/intro_timeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <ostream>
#include <string>

#include "demo/intro/intro_shared.hpp"

namespace vrk {
namespace {

using testing::compress_timeline;
using testing::IntroBench;

// Dawn 256 frames (the mode change writes entry 0 first), lines 479, title rows
// 334 and 280 frames, then waits and the closing ramps without a poll.
constexpr char kTitleLevel0[] = "ggPW gPW*255 W*140 PW*479 W*140 PW*334 gW W*69 PW*280 gW W*593";
constexpr char kSquaresLevel0[] = "W*70 PW*1824 gW W*139 PW*128 W*326";
constexpr char kBoringLevel0[] = "W*70 PW*290 W*140 PW*172 gW W*139 PW*202 gW W*139 PW*279";

TEST(IntroTimeline, StagesAtLevel0) {
  IntroBench bench(0);
  EXPECT_EQ(bench.run(run_title_intro), kTitleLevel0);
  EXPECT_EQ(bench.run(run_squares_intro), kSquaresLevel0);
  EXPECT_EQ(bench.run(run_boring_intro), kBoringLevel0);
  EXPECT_EQ(bench.outcome, PartOutcome::finished);
}

// The meter (red while drawing, grey 63 while waiting) runs in the title rows,
// the squares loop and the two lettering stages of the boring introduction only.
TEST(IntroTimeline, MeterStagesAtLevel1) {
  IntroBench bench(1);
  EXPECT_EQ(bench.run(run_title_intro), "ggPW gPW*255 W*140 PW*479 W*140 PgW rPgW*333 rgW W*69 PgW rPgW*279 rgW W*593");
  EXPECT_EQ(bench.run(run_squares_intro), "W*70 PgW rPgW*1823 rgW W*139 PW*128 W*326");
  EXPECT_EQ(bench.run(run_boring_intro), "W*70 PW*290 W*140 PgW rPgW*171 rgW W*139 PgW rPgW*201 rgW W*139 PW*279");
}

// Level 5 makes no retrace wait at all and otherwise does exactly what level 0 does.
TEST(IntroTimeline, Level5WaitsNeverAndKeepsEveryPoll) {
  IntroBench level0(0);
  IntroBench level5(5);
  std::string polls, events5;
  for (auto part : {run_title_intro, run_squares_intro, run_boring_intro}) {
    level0.run(part);
    polls += level0.host.events;
    level5.run(part);
    events5 += level5.host.events;
  }
  EXPECT_EQ(level5.host.retraces, 0);
  std::erase(polls, 'W');
  EXPECT_EQ(events5, polls);
  EXPECT_EQ(std::count(polls.begin(), polls.end(), 'P'), 256 + 479 + 334 + 280 + 1824 + 128 + 290 + 172 + 202 + 279);
  EXPECT_EQ(
      std::equal(level0.pc.frame_buffer(), level0.pc.frame_buffer() + kFrameBufferShown, level5.pc.frame_buffer()),
      true);
}

TEST(IntroMotion, PiecesStopWhereTheTitleIsComposed) {
  IntroBench bench(0);
  int16_t lines_end = 0;
  float lines_velocity_before = -1, lines_velocity_after = 1;
  bench.host.on_retrace = [&](int retrace) {
    const IntroMotion& lines = bench.demo->intro_motion[1];
    if (retrace == 256 + 140 + 478) lines_velocity_before = lines.velocity;
    if (retrace == 256 + 140 + 479) {
      lines_end = lines.screen_x;
      lines_velocity_after = lines.velocity;
    }
  };
  bench.run(run_title_intro);
  EXPECT_EQ(lines_end, 319);
  EXPECT_GE(lines_velocity_before, 0.0f);
  EXPECT_LT(lines_velocity_after, 0.0f);

  const std::array<int16_t, 12> stops = {0, 112, 184, 208, 0, 112, 0, 128, 0, 113, 128, 224};
  for (int record = 1; record <= 12; ++record) {
    EXPECT_EQ(bench.demo->intro_motion[static_cast<size_t>(record)].screen_x, stops[static_cast<size_t>(record - 1)])
        << "record " << record;
  }

  // The lines are complete: rows 12 and 142 grew from x = 1, rows 52 and 182 from the right edge to x = 0.
  for (int x = 0; x < kScreenWidth; ++x) {
    EXPECT_EQ(bench.pc.read_pixel(x, 12), x == 0 ? 0 : 15) << x;
    EXPECT_EQ(bench.pc.read_pixel(x, 142), x == 0 ? 0 : 15) << x;
    EXPECT_EQ(bench.pc.read_pixel(x, 52), 15) << x;
    EXPECT_EQ(bench.pc.read_pixel(x, 182), 15) << x;
  }

  bench.run(run_squares_intro);
  bench.run(run_boring_intro);
  EXPECT_LE(bench.demo->intro_motion[6].screen_x, -180);
  EXPECT_LE(bench.demo->intro_motion[12].screen_x, -180);
  EXPECT_LT(bench.demo->intro_motion[1].screen_x, -450);
  // The boring introduction ends on a cleared screen.
  EXPECT_TRUE(std::all_of(bench.pc.frame_buffer(), bench.pc.frame_buffer() + kFrameBufferShown,
                          [](uint8_t pixel) { return pixel == 0; }));
}

// The bracket highlight as the viewer sees it: the middle, right and left brackets
// turn black in turn every 64 frames; from frame 960 only the right one blinks,
// black for 16 frames and white for 16.
TEST(SquaresIntro, BracketHighlightAndWipe) {
  IntroBench bench(0);
  bench.run(run_title_intro);
  const int start = bench.host.retraces + 70;  // the squares intro's frame f ends with retrace start + f
  std::vector<std::string> mismatches;
  std::array<int, 1825> plasma_top{}, fire_top{};
  bench.host.on_retrace = [&](int retrace) {
    const int frame = retrace - start;
    if (frame < 1 || frame > 1824) return;
    int expected_black = 0;
    if (frame >= 960)
      expected_black = ((frame - 960) / 16) % 2 == 0 ? 19 : 0;
    else if (frame >= 64)
      expected_black = 17 + (frame / 64) % 3;
    for (int entry = 17; entry <= 19; ++entry) {
      const uint8_t* colour = bench.pc.dac() + 3 * entry;
      const bool black = colour[0] == 0 && colour[1] == 0 && colour[2] == 0;
      const bool white = colour[0] == 63 && colour[1] == 63 && colour[2] == 63;
      if (!(entry == expected_black ? black : white))
        mismatches.push_back("frame " + std::to_string(frame) + " entry " + std::to_string(entry));
    }
    plasma_top[static_cast<size_t>(frame)] = bench.pc.read_pixel(34, 67);
    fire_top[static_cast<size_t>(frame)] = bench.pc.read_pixel(130, 67);
  };
  bench.run(run_squares_intro);
  EXPECT_TRUE(mismatches.empty()) << mismatches.front() << " and " << mismatches.size() - 1 << " more";

  // Plasma from frame 1, fire rows revealed from frame 16, both wiped from frame 1473.
  EXPECT_GE(plasma_top[1], 64);
  EXPECT_EQ(fire_top[15], 0);
  EXPECT_GE(fire_top[16], 128);
  EXPECT_GE(plasma_top[1472], 64);
  EXPECT_GE(fire_top[1472], 128);
  EXPECT_EQ(plasma_top[1473], 0);
  EXPECT_EQ(fire_top[1473], 0);
  for (int y = 67; y <= 127; ++y)
    for (int x = 34; x <= 190; ++x)
      if (x <= 94 || x >= 130) {
        ASSERT_EQ(bench.pc.read_pixel(x, y), 0) << x << "," << y;
      }
}

// A key pressed after a given retrace of the intro (0 = right at its start) and
// the retrace count at which the intro sequence stops for it.
struct KeyCase {
  const char* stage;
  const char* key;
  int pressed_after;
  PartOutcome outcome;
  int stopped_at;
};

// The key as a word: "Space", "Escape" or the key's own text.
std::string key_word(const KeyCase& c) {
  const std::string key = c.key;
  return key == " " ? "Space" : key == "\x1b" ? "Escape" : key;
}

// The stage in CamelCase and the key: "Dawn_Space".
std::string case_name(const KeyCase& c) {
  std::string name;
  bool word_start = true;
  for (const char* p = c.stage; *p != 0; ++p) {
    const unsigned char ch = static_cast<unsigned char>(*p);
    if (!std::isalnum(ch)) {
      word_start = true;
      continue;
    }
    name += word_start ? static_cast<char>(std::toupper(ch)) : static_cast<char>(ch);
    word_start = false;
  }
  return name + "_" + key_word(c);
}

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.stage << ", " << key_word(c); }

constexpr int kTitle = 2293;    // retraces of the whole title intro at level 0
constexpr int kSquares = 2488;  // and of the squares intro

class IntroKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(IntroKeys, SeenAtTheNextPollOnly) {
  const KeyCase& c = GetParam();
  SCOPED_TRACE(c.stage);
  IntroBench bench(0);
  bench.host.press(c.key, c.pressed_after);
  PartOutcome outcome = PartOutcome::finished;
  for (auto part : {run_title_intro, run_squares_intro, run_boring_intro}) {
    outcome = part(*bench.demo);
    if (outcome != PartOutcome::finished) break;
  }
  EXPECT_EQ(outcome, c.outcome);
  EXPECT_EQ(bench.host.retraces, c.stopped_at);
}

INSTANTIATE_TEST_SUITE_P(
    AllStages, IntroKeys,
    ::testing::Values(
        KeyCase{"dawn", " ", 100, PartOutcome::skip_to_main, 100},
        KeyCase{"wait before the lines, seen by the lines", "\x1b", 300, PartOutcome::quit, 396},
        KeyCase{"lines", " ", 500, PartOutcome::skip_to_main, 500},
        KeyCase{"title rows 1 and 2", "\x1b", 1100, PartOutcome::quit, 1100},
        KeyCase{"title rows 3 and 4", " ", 1500, PartOutcome::skip_to_main, 1500},
        KeyCase{"outline darkening, seen by the squares loop", " ", 1900, PartOutcome::skip_to_main, kTitle + 70},
        KeyCase{"squares loop", "\x1b", kTitle + 1000, PartOutcome::quit, kTitle + 1000},
        KeyCase{"right bracket ramp", " ", kTitle + 70 + 1824 + 140 + 50, PartOutcome::skip_to_main,
                kTitle + 70 + 1824 + 140 + 50},
        KeyCase{"closing fade, seen by the erasers", "\x1b", kTitle + kSquares - 10, PartOutcome::quit,
                kTitle + kSquares + 70},
        KeyCase{"erasers", " ", kTitle + kSquares + 100, PartOutcome::skip_to_main, kTitle + kSquares + 100},
        KeyCase{"rows 1 and 2 leave", "\x1b", kTitle + kSquares + 70 + 290 + 140 + 10, PartOutcome::quit,
                kTitle + kSquares + 70 + 290 + 140 + 10},
        KeyCase{"wait before rows 3 and 4", " ", kTitle + kSquares + 70 + 290 + 140 + 172 + 5,
                PartOutcome::skip_to_main, kTitle + kSquares + 70 + 290 + 140 + 172 + 140},
        KeyCase{"lines leave", "\x1b", kTitle + kSquares + 1433 - 1, PartOutcome::quit, kTitle + kSquares + 1433 - 1},
        KeyCase{"ordinary key, never acted on", "a", 100, PartOutcome::finished, kTitle + kSquares + 1433}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return case_name(info.param); });

}  // namespace
}  // namespace vrk
