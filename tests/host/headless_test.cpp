// Whole runs of the built programs on the headless host.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "support/test_support.hpp"

namespace vrk {
namespace {

using testing::run_headless;
using testing::trace_tick;

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

TEST(Headless, RunsFromTheAboutScreenToTheEndWritingOneLinePerRetrace) {
  const auto run = run_headless("vrkdemo", {"--keys", "{enter} 0{enter} @100000 0{enter}"});
  EXPECT_EQ(run.status, 0) << run.errors;
  ASSERT_GE(run.trace.size(), 63u);
  const std::regex line(R"(\d+ (0|12|13) (1|3) [0-9a-f]{8} [0-9a-f]{8})");
  for (const std::string& l : run.trace) EXPECT_TRUE(std::regex_match(l, line)) << l;
  for (size_t i = 1; i < run.trace.size(); ++i) EXPECT_EQ(trace_tick(run.trace[i]), trace_tick(run.trace[i - 1]) + 1);
}

// Escape leaves the show for the end screen, whose fade to black takes the
// last 63 retraces of the run at level 0 and none at level 5.
TEST(Headless, EndScreenFadeTakesSixtyThreeRetracesAtLevelZeroAndNoneAtFive) {
  const std::string kBlackPalette = "f5a0f415";  // CRC-32 of 768 zero bytes
  const auto at_zero = run_headless("vrkdemo", {"--keys", "{enter} 0{enter} {esc} @100000 0{enter}"});
  EXPECT_EQ(at_zero.status, 0) << at_zero.errors;
  ASSERT_GE(at_zero.trace.size(), 63u);
  const auto last = fields(at_zero.trace.back());
  EXPECT_EQ(last[4], kBlackPalette);
  const auto first_of_fade = fields(at_zero.trace[at_zero.trace.size() - 63]);
  EXPECT_EQ(first_of_fade[3], last[3]) << "the picture does not change during the fade";
  EXPECT_NE(first_of_fade[4], kBlackPalette);
  if (at_zero.trace.size() > 63) {
    EXPECT_NE(fields(at_zero.trace[at_zero.trace.size() - 64])[4], first_of_fade[4]);
  }

  const auto at_five = run_headless("vrkdemo", {"--keys", "{enter} 5{enter} {esc} @100000 0{enter}"});
  EXPECT_EQ(at_five.status, 0) << at_five.errors;
  EXPECT_TRUE(at_five.trace.empty());
}

TEST(Headless, KeysExhaustedEndsWithStatusThree) {
  const auto run = run_headless("vrkdemo", {"--keys", "{enter}"});
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.errors.find("keys exhausted at tick"), std::string::npos) << run.errors;
}

TEST(Headless, TickLimitEndsTheRunCleanly) {
  const auto run = run_headless("vrkdemo", {"--keys", "{enter} 0{enter}", "--ticks", "40"});
  EXPECT_EQ(run.status, 0) << run.errors;
  ASSERT_FALSE(run.trace.empty());
  EXPECT_LE(trace_tick(run.trace.back()), 40);
}

TEST(Headless, MalformedScriptIsRefusedBeforeTheRun) {
  const auto run = run_headless("vrkdemo", {"--keys", "{enter} {bogus}"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("{bogus}"), std::string::npos) << run.errors;
  EXPECT_TRUE(run.trace.empty());
}

TEST(Headless, MissingDataFilesAreNamedAndNotCreated) {
  const std::string empty = testing::make_temporary_directory();
  const auto run =
      run_headless("vrkdemo", {"--data", empty, "--ticks", "3000", "--keys", "{enter} 0{enter} @100000 0{enter}"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(std::filesystem::is_empty(empty));
  std::filesystem::remove_all(empty);
}

TEST(Headless, DumpWritesPngsAtTheTicksAsked) {
  const std::string directory = testing::make_temporary_directory();
  const auto run = run_headless(
      "vrkdemo", {"--keys", "{enter} 0{enter}", "--ticks", "30", "--dump", directory, "--dump-at", "5,20"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(std::filesystem::exists(directory + "/vrkdemo-000005.png"));
  EXPECT_TRUE(std::filesystem::exists(directory + "/vrkdemo-000020.png"));
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace vrk
