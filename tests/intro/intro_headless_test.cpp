// The whole intro inside the real program, replayed headless: how long it
// lasts at level 0 and where Space and Escape pressed late in it lead.
#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace vrk {
namespace {

using testing::run_headless;
using testing::trace_tick;

std::string picture_crc(const std::string& line) {
  // "T MODE SCAN FB PAL"
  size_t start = 0;
  for (int field = 0; field < 3; ++field) start = line.find(' ', start) + 1;
  return line.substr(start, 8);
}

// The menu's reply leaves the clock at tick 1, so the intro's retraces are
// ticks 2..6215: 2293 for the title, 2488 for the squares and 1433 for the boring
// introduction. The main show then starts on the cleared screen.
TEST(IntroHeadless, Lasts6214RetracesAtLevel0) {
  const auto run = run_headless("vrkdemo", {"--keys", "{enter} 0{enter}", "--ticks", "6230"});
  ASSERT_EQ(run.status, 0) << run.errors;
  ASSERT_GE(run.trace.size(), 6216u);
  EXPECT_EQ(trace_tick(run.trace.front()), 2);
  const std::string& last_of_intro = run.trace[6213];
  const std::string& first_of_show = run.trace[6214];
  ASSERT_EQ(trace_tick(last_of_intro), 6215);
  const std::string blank = picture_crc(run.trace.front());  // the dawn lights an empty screen
  EXPECT_NE(picture_crc(last_of_intro), blank);
  EXPECT_EQ(picture_crc(first_of_show), blank);
}

// Escape in the last stage goes to the end screen, whose fade takes 63 retraces
// and then waits at the prompt; Space goes on into the main show.
TEST(IntroHeadless, LateEscapeEndsTheShowAndLateSpaceStartsTheMainShow) {
  const auto escape =
      run_headless("vrkdemo", {"--keys", "{enter} 0{enter} @6100 {esc} @100000 0{enter}", "--ticks", "6400"});
  ASSERT_EQ(escape.status, 0) << escape.errors;
  ASSERT_FALSE(escape.trace.empty());
  EXPECT_EQ(trace_tick(escape.trace.back()), 6100 + 63);

  const auto space =
      run_headless("vrkdemo", {"--keys", "{enter} 0{enter} @6100 {space} @100000 0{enter}", "--ticks", "6400"});
  ASSERT_EQ(space.status, 0) << space.errors;
  ASSERT_FALSE(space.trace.empty());
  EXPECT_EQ(trace_tick(space.trace.back()), 6400);
}

}  // namespace
}  // namespace vrk
