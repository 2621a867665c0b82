// Where a program finds its data files: --data first, then data/ beside the
// program, then ../share/vrk from the program's directory, each file from the
// first directory that holds it. Runs a copy of vrknote8 in a layout of its
// own, away from the build tree's data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace vrk::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kSectionThree = {"--keys", "3{enter}", "--ticks", "400"};

TEST(DataLookup, DataDirectoryFirstThenBesideTheProgramThenShareVrk) {
  const fs::path root = fs::path(lone_programs({"vrknote8"})).parent_path();
  const std::string program = (root / "bin/vrknote8").string();

  // Nowhere: the message names every place looked in, in order.
  fs::create_directories(root / "mine");
  std::vector<std::string> arguments = kSectionThree;
  arguments.insert(arguments.end(), {"--data", (root / "mine").string()});
  const HeadlessRun nowhere = run_headless(program, arguments);
  EXPECT_EQ(nowhere.status, 0);
  EXPECT_NE(nowhere.errors.find("vrknote8: data file vrknote.dat not found in " + (root / "mine").string() + ", " +
                                (root / "bin/data").string() + " and " + (root / "share/vrk").string() +
                                "; reading it as empty\n"),
            std::string::npos)
      << nowhere.errors;

  // Installed: share/vrk beside bin/ holds the files; the run is the build tree's.
  fs::create_directories(root / "share/vrk");
  for (const char* name : {"fonts16a.fnt", "vrknote.dat", "tcolours.dat"})
    fs::copy_file(fs::path(vrk::testing::kDataDir) / name, root / "share/vrk" / name);
  const HeadlessRun installed = run_headless(program, kSectionThree);
  EXPECT_EQ(installed.errors, "");
  EXPECT_EQ(installed.trace, run_headless("vrknote8", kSectionThree).trace);

  // A file in data/ beside the program comes before share/vrk, and one in the
  // --data directory before both: an empty font there leaves the page blank.
  fs::create_directories(root / "blank");
  fs::create_directories(root / "bin/data");
  { std::ofstream(root / "blank/fonts16a.fnt"); }
  fs::copy_file(root / "blank/fonts16a.fnt", root / "bin/data/fonts16a.fnt");
  const HeadlessRun beside = run_headless(program, kSectionThree);
  arguments = kSectionThree;
  arguments.insert(arguments.end(), {"--data", (root / "blank").string()});
  fs::remove(root / "bin/data/fonts16a.fnt");
  const HeadlessRun given = run_headless(program, arguments);
  EXPECT_NE(beside.trace, installed.trace);
  EXPECT_EQ(given.trace, beside.trace);
  EXPECT_EQ(beside.errors + given.errors, "");
}

}  // namespace
}  // namespace vrk::testing
