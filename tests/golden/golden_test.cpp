// Golden runs: whole runs of the programs replayed from a key script and
// compared with the trace they wrote when the expectation was made.
//
// Each folder tests/golden/<scenario>/ holds `command` (the program and its
// options, one per line, the key script among them) and `expected.trace`, a
// selection of trace lines (every 25th tick and every tick where the mode or
// the scan-line register changes, and the last). A run differs when any of
// those lines differs; the test names the first tick that does and writes the
// picture of that tick as a PNG. VRK_GOLDEN_UPDATE=1 rewrites the expectations
// on purpose, after a change that is meant to change the pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "support/test_support.hpp"

namespace vrk {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDirectory = fs::path(vrk::testing::kSourceDir) / "tests" / "golden";

std::vector<std::string> read_lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string mode_and_scan(const std::string& line) {
  std::istringstream in(line);
  std::string tick, mode, scan;
  in >> tick >> mode >> scan;
  return mode + " " + scan;
}

std::vector<std::string> select_lines(const std::vector<std::string>& trace) {
  std::vector<std::string> selected;
  for (size_t i = 0; i < trace.size(); ++i) {
    const bool changed = i > 0 && mode_and_scan(trace[i]) != mode_and_scan(trace[i - 1]);
    if (testing::trace_tick(trace[i]) % 25 == 0 || changed || i + 1 == trace.size()) selected.push_back(trace[i]);
  }
  return selected;
}

std::vector<std::string> scenarios() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kGoldenDirectory))
    if (entry.is_directory() && fs::exists(entry.path() / "command")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class GoldenRun : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenRun, TraceMatchesTheExpectation) {
  const fs::path folder = kGoldenDirectory / GetParam();
  std::vector<std::string> command = read_lines(folder / "command");
  ASSERT_FALSE(command.empty());
  const std::string program = command.front();
  std::vector<std::string> arguments(command.begin() + 1, command.end());
  arguments.insert(arguments.end(), {"--data", vrk::testing::kDataDir});

  const auto run = testing::run_headless(program, arguments);
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::vector<std::string> actual = select_lines(run.trace);

  const fs::path expected_path = folder / "expected.trace";
  const char* update = std::getenv("VRK_GOLDEN_UPDATE");
  if (update && std::string(update) == "1") {
    std::ofstream out(expected_path);
    for (const std::string& line : actual) out << line << '\n';
    GTEST_SKIP() << "rewrote " << expected_path;
  }
  const std::vector<std::string> expected = read_lines(expected_path);
  ASSERT_FALSE(expected.empty()) << "no expectation yet: run with VRK_GOLDEN_UPDATE=1";

  std::map<long, std::string> by_tick;
  for (const std::string& line : run.trace) by_tick[testing::trace_tick(line)] = line;
  for (const std::string& line : expected) {
    const long tick = testing::trace_tick(line);
    const auto found = by_tick.find(tick);
    const std::string got = found == by_tick.end() ? "(no retrace at this tick)" : found->second;
    if (got == line) continue;
    const std::string pictures = testing::make_temporary_directory();
    std::vector<std::string> again = arguments;
    again.insert(again.end(), {"--dump", pictures, "--dump-at", std::to_string(tick)});
    testing::run_headless(program, again);
    FAIL() << GetParam() << ": first differing tick " << tick << "\n expected: " << line << "\n actual:   " << got
           << "\n the picture of that tick is in " << pictures;
  }
  EXPECT_EQ(actual.size(), expected.size()) << "the run's length changed";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, GoldenRun, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace vrk
