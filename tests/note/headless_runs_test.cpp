// vrknote and vrknote8 as built programs on the headless host.
#include <gtest/gtest.h>

#include <sstream>

#include "note/note.hpp"
#include "note_fixture.hpp"

namespace vrk {
namespace {

using testing::run_headless;
using testing::trace_tick;

int trace_mode(const std::string& line) {
  std::istringstream in(line);
  long tick = 0;
  int mode = 0;
  in >> tick >> mode;
  return mode;
}

// The fly-in style that vrknote draws first when started at `seconds` past midnight.
int first_style_at(double seconds) {
  testing::TestMachine machine;
  machine.host.hundredths = static_cast<int64_t>(seconds * 100 + 0.5);
  machine.pc.reseed_random(machine.pc.timer_seconds());
  return floor_int(machine.pc.random_unit() * 5.0 + 1);
}

// The clock seeds the fly-in styles: the same clock replays the same run, and
// clocks that draw different styles give runs of different lengths.
TEST(NoteHeadless, ReplaysExactlyFromTheClock) {
  const std::vector<std::string> data = {"--data", note_testing::fixture_directory()};
  auto run_at = [&](const std::string& clock) {
    std::vector<std::string> arguments = {"--clock", clock, "--ticks", "20000", "--keys", "0{enter} @2000 , @4000 x"};
    arguments.insert(arguments.end(), data.begin(), data.end());
    return run_headless("vrknote", arguments);
  };
  const auto first = run_at("45296.78");
  const auto again = run_at("45296.78");
  EXPECT_EQ(first.status, 0) << first.errors;
  ASSERT_GT(first.trace.size(), 1000u);
  EXPECT_EQ(first.trace, again.trace);

  double other = 45296.79;
  while (first_style_at(other) == first_style_at(45296.78)) other += 0.01;
  std::ostringstream clock;
  clock.precision(2);
  clock << std::fixed << other;
  const auto different = run_at(clock.str());
  EXPECT_EQ(different.status, 0) << different.errors;
  EXPECT_NE(first.trace, different.trace);
}

// The demo's end screen starts vrknote, which takes over the clock, the keys
// (its prompt is answered from the demo's script) and the trace; the run ends
// at its tick limit inside the note, with the demo's status.
TEST(NoteHeadless, StartedFromTheDemosEndScreen) {
  const std::string empty = testing::make_temporary_directory();
  const std::string bin = testing::lone_programs({"vrkdemo", "vrknote"});
  const auto run = run_headless(bin + "/vrkdemo", {"--data", empty, "--clock", "45296.78", "--ticks", "102000",
                                                   "--keys", "{enter} 0{enter} {esc} @100000 1{enter} 0{enter}"});
  EXPECT_EQ(run.status, 0) << run.errors;
  ASSERT_GT(run.trace.size(), 1000u);
  for (size_t i = 1; i < run.trace.size(); ++i) ASSERT_GT(trace_tick(run.trace[i]), trace_tick(run.trace[i - 1]));
  // The end screen waits in text mode for its answer; the note then opens its frame in mode 13.
  size_t first_note_line = 0;
  while (first_note_line < run.trace.size() && trace_tick(run.trace[first_note_line]) <= 100000) ++first_note_line;
  ASSERT_LT(first_note_line + 1000, run.trace.size());
  for (size_t i = first_note_line; i < run.trace.size(); ++i)
    ASSERT_EQ(trace_mode(run.trace[i]), static_cast<int>(ScreenMode::graphics_320x200));
  EXPECT_EQ(trace_tick(run.trace.back()), 102000);
  EXPECT_NE(run.errors.find("vrknote: data file vrknote.dat"), std::string::npos) << run.errors;
  std::filesystem::remove_all(empty);
}

TEST(NoteHeadless, SectionedViewerRunsOnAMissingDocument) {
  const std::string empty = testing::make_temporary_directory();
  const auto run =
      run_headless(testing::lone_programs({"vrknote8"}) + "/vrknote8",
                   {"--data", empty, "--ticks", "5000", "--keys", "9{enter} 2{enter} @300 , @400 0 @500 x"});
  EXPECT_EQ(run.status, 0) << run.errors;
  ASSERT_FALSE(run.trace.empty());
  EXPECT_EQ(trace_tick(run.trace.back()), 500);
  EXPECT_TRUE(std::filesystem::is_empty(empty));
  std::filesystem::remove_all(empty);
}

}  // namespace
}  // namespace vrk
