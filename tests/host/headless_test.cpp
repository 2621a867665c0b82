// Whole runs of the built programs on the headless host.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/test_support.hpp"

namespace vrk {
namespace {

using testing::run_headless;
using testing::trace_tick;

// Splits a line on whitespace into its fields; an empty or blank line gives an empty vector, so
// callers that index the result need a real trace line.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

// "T MODE SCAN FB PAL": a tick, the mode, the scan-line value and two CRC-32s in hex.
bool is_trace_line(const std::string& line) {
  const auto f = fields(line);
  // Only lowercase hex is accepted, so an uppercase CRC makes the line fail.
  auto hex8 = [](const std::string& s) {
    return s.size() == 8 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
  };
  // The tick must be all digits, the mode one of 0, 12 or 13, and the scan-line value 1 or 3; any
  // other field count fails.
  return f.size() == 5 && !f[0].empty() && f[0].find_first_not_of("0123456789") == std::string::npos &&
         (f[1] == "0" || f[1] == "12" || f[1] == "13") && (f[2] == "1" || f[2] == "3") && hex8(f[3]) && hex8(f[4]);
}

TEST(Headless, RunsFromTheAboutScreenToTheEndWritingOneLinePerRetrace) {
  const auto run = run_headless("vrkdemo", {"--keys", "{enter} 0{enter} @100000 0{enter}"});
  EXPECT_EQ(run.status, 0) << run.errors;
  // The run must last at least as long as the end screen's 63-retrace fade.
  ASSERT_GE(run.trace.size(), 63u);
  for (const std::string& l : run.trace) EXPECT_TRUE(is_trace_line(l)) << l;
  // Consecutive ticks prove that no retrace went unwritten and none was written twice.
  for (size_t i = 1; i < run.trace.size(); ++i) EXPECT_EQ(trace_tick(run.trace[i]), trace_tick(run.trace[i - 1]) + 1);
}

// Escape leaves the show for the end screen, whose fade to black takes the
// last 63 retraces of the run at level 0 and none at level 5.
TEST(Headless, EndScreenFadeTakesSixtyThreeRetracesAtLevelZeroAndNoneAtFive) {
  const std::string kBlackPalette = "f5a0f415";  // CRC-32 of 768 zero bytes
  const auto at_zero = run_headless("vrkdemo", {"--keys", "{enter} 0{enter} {esc} @100000 0{enter}"});
  EXPECT_EQ(at_zero.status, 0) << at_zero.errors;
  ASSERT_GE(at_zero.trace.size(), 63u);
  // The last retrace of the fade leaves every palette entry at zero.
  const auto last = fields(at_zero.trace.back());
  EXPECT_EQ(last[4], kBlackPalette);
  // With 63 fading retraces at the end, this is the first of them; only the palette may change
  // from here on.
  const auto first_of_fade = fields(at_zero.trace[at_zero.trace.size() - 63]);
  EXPECT_EQ(first_of_fade[3], last[3]) << "the picture does not change during the fade";
  EXPECT_NE(first_of_fade[4], kBlackPalette);
  // When a line comes before the fade, its palette must differ from the fade's first, so the fade
  // starts exactly 63 lines from the end.
  if (at_zero.trace.size() > 63) {
    EXPECT_NE(fields(at_zero.trace[at_zero.trace.size() - 64])[4], first_of_fade[4]);
  }

  const auto at_five = run_headless("vrkdemo", {"--keys", "{enter} 5{enter} {esc} @100000 0{enter}"});
  EXPECT_EQ(at_five.status, 0) << at_five.errors;
  // At level 5 the run writes no trace line at all.
  EXPECT_TRUE(at_five.trace.empty());
}

TEST(Headless, KeysExhaustedEndsWithStatusThree) {
  const auto run = run_headless("vrkdemo", {"--keys", "{enter}"});
  // Status 3 marks a run that waited for keys after its script ran out.
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.errors.find("keys exhausted at tick"), std::string::npos) << run.errors;
}

TEST(Headless, TickLimitEndsTheRunCleanly) {
  const auto run = run_headless("vrkdemo", {"--keys", "{enter} 0{enter}", "--ticks", "40"});
  EXPECT_EQ(run.status, 0) << run.errors;
  ASSERT_FALSE(run.trace.empty());
  // The limit of 40 ends the run with status 0, and no line is traced past tick 40.
  EXPECT_LE(trace_tick(run.trace.back()), 40);
}

TEST(Headless, MalformedScriptIsRefusedBeforeTheRun) {
  const auto run = run_headless("vrkdemo", {"--keys", "{enter} {bogus}"});
  // Status 2 and an empty trace show that the bad token is rejected before any tick runs.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("{bogus}"), std::string::npos) << run.errors;
  EXPECT_TRUE(run.trace.empty());
}

TEST(Headless, MissingDataFilesAreNamedAndNotCreated) {
  const std::string empty = testing::make_temporary_directory();
  const std::string bin = testing::lone_programs({"vrkdemo"});
  const auto run = run_headless(bin + "/vrkdemo",
                                {"--data", empty, "--ticks", "3000", "--keys", "{enter} 0{enter} @100000 0{enter}"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.errors.find("data file mrvtext1.dat not found in " + empty + ", " + bin + "/data and "),
            std::string::npos)
      << run.errors;
  // Looking up a missing file must not create it, so the given directory stays empty.
  EXPECT_TRUE(std::filesystem::is_empty(empty));
  std::filesystem::remove_all(empty);
}

TEST(Headless, DumpWritesPngsAtTheTicksAsked) {
  const std::string directory = testing::make_temporary_directory();
  const auto run = run_headless(
      "vrkdemo", {"--keys", "{enter} 0{enter}", "--ticks", "30", "--dump", directory, "--dump-at", "5,20"});
  EXPECT_EQ(run.status, 0) << run.errors;
  // Dump names carry the tick padded to six digits, one file for each tick asked.
  EXPECT_TRUE(std::filesystem::exists(directory + "/vrkdemo-000005.png"));
  EXPECT_TRUE(std::filesystem::exists(directory + "/vrkdemo-000020.png"));
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace vrk
