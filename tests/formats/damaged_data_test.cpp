// The three programs run headless on damaged data sets: for each data file a
// program reads, the file is replaced by random bytes, by all 0xFF, by its
// first third, by nothing, and by itself with 100 KB of junk after it. Every
// run must end with status 0 (at its script's end or its tick limit), or with
// the documented refusal (status 1 and a message naming the file), and never
// with a sanitizer report. The key scripts reach every reader of the file; the tick
// limit ends a run whose data makes a program ignore its keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace vrk {
namespace {

using Bytes = std::vector<char>;

struct Damage {
  const char* name;
  Bytes (*apply)(const Bytes& file, std::mt19937& random);
};

Bytes random_bytes(size_t count, std::mt19937& random) {
  Bytes bytes(count);
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

const Damage kDamages[] = {
    {"random bytes", [](const Bytes& file, std::mt19937& random) { return random_bytes(file.size(), random); }},
    {"all 0xFF", [](const Bytes& file, std::mt19937&) { return Bytes(file.size(), static_cast<char>(0xFF)); }},
    {"cut to a third",
     [](const Bytes& file, std::mt19937&) { return Bytes(file.begin(), file.begin() + file.size() / 3); }},
    {"empty", [](const Bytes&, std::mt19937&) { return Bytes(); }},
    {"100 KB of junk appended",
     [](const Bytes& file, std::mt19937& random) {
       Bytes bytes = file;
       const Bytes junk = random_bytes(100 * 1024, random);
       bytes.insert(bytes.end(), junk.begin(), junk.end());
       return bytes;
     }},
};

// A program, a data file it reads, and a short run that reaches the reading.
struct DamagedRun {
  const char* program;
  const char* file;
  const char* keys;
  const char* ticks;
  const char* refusal;  // what a documented refusal names, or nullptr where none is documented
};

std::ostream& operator<<(std::ostream& out, const DamagedRun& run) { return out << run.program << " " << run.file; }

// The demo: the about screen, level 0, then Space skips each part in turn so
// that every reader runs, and 0 at the end screen quits.
constexpr const char* kDemoKeys =
    "{enter} 0{enter} @100 {space} @200 {space} @300 {space} @400 {space} @500 {space} @600 {space} "
    "@700 {space} @800 {space} @900 {space} @1000 {space} @1100 {space} @1200 {space} @1300 {space} "
    "@1400 {space} @1500 {space} @1600 {space} @2000 0{enter}";
constexpr const char* kDemoTicks = "2500";
// vrknote: level 0, a page forward and back, the menu and section 5.
constexpr const char* kNoteKeys = "0{enter} @600 . @1200 , @1800 q @2400 5{enter} @3000 ,";
constexpr const char* kNoteTicks = "3400";
// vrknote8: section 5 (last in the file), back to its last page and on.
constexpr const char* kSectionedKeys = "5{enter} @100 , @200 , @300 . @400 4{enter}";
constexpr const char* kSectionedTicks = "500";

const DamagedRun kRuns[] = {
    {"vrkdemo", "fonts16a.fnt", kDemoKeys, kDemoTicks, nullptr},
    {"vrkdemo", "mrvtext1.dat", kDemoKeys, kDemoTicks, "mrvtext1.dat"},
    {"vrkdemo", "nocturna.spr", kDemoKeys, kDemoTicks, nullptr},
    {"vrkdemo", "nocturna.pal", kDemoKeys, kDemoTicks, nullptr},
    {"vrkdemo", "zandrel0.spr", kDemoKeys, kDemoTicks, nullptr},
    {"vrkdemo", "zandrel.pal", kDemoKeys, kDemoTicks, nullptr},
    {"vrknote", "vrknote.dat", kNoteKeys, kNoteTicks, nullptr},
    {"vrknote", "tcolours.dat", kNoteKeys, kNoteTicks, nullptr},
    {"vrknote", "fonts16a.fnt", kNoteKeys, kNoteTicks, nullptr},
    {"vrknote8", "vrknote.dat", kSectionedKeys, kSectionedTicks, nullptr},
    {"vrknote8", "tcolours.dat", kSectionedKeys, kSectionedTicks, nullptr},
    {"vrknote8", "fonts16a.fnt", kSectionedKeys, kSectionedTicks, nullptr},
};

Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DamagedData : public ::testing::TestWithParam<DamagedRun> {};

TEST_P(DamagedData, RunEndsByItsTickLimitOrWithTheDocumentedRefusal) {
  const DamagedRun& run = GetParam();
  const Bytes original = read_bytes(std::string(vrk::testing::kDataDir) + "/" + run.file);
  ASSERT_FALSE(original.empty()) << run.file;
  std::mt19937 random(static_cast<uint32_t>(std::hash<std::string>{}(run.file)));
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(std::string(run.file) + ", " + damage.name);
    // The built data files, with this one damaged.
    const std::string directory = testing::make_temporary_directory();
    for (const auto& entry : std::filesystem::directory_iterator(vrk::testing::kDataDir))
      std::filesystem::create_symlink(entry.path(), directory + "/" + entry.path().filename().string());
    std::filesystem::remove(directory + "/" + run.file);
    const Bytes damaged = damage.apply(original, random);
    std::ofstream(directory + "/" + run.file, std::ios::binary).write(damaged.data(), damaged.size());

    const testing::HeadlessRun result = testing::run_headless(
        run.program, {"--data", directory, "--clock", "45296.78", "--ticks", run.ticks, "--keys", run.keys});
    for (const char* report : {"Sanitizer", "runtime error"})
      EXPECT_EQ(result.errors.find(report), std::string::npos) << result.errors;
    if (result.status == 1 && run.refusal) {
      EXPECT_NE(result.errors.find(run.refusal), std::string::npos) << result.errors;
    } else {
      EXPECT_EQ(result.status, 0) << result.errors;
      ASSERT_FALSE(result.trace.empty());
      EXPECT_LE(testing::trace_tick(result.trace.back()), std::stol(run.ticks));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedData, ::testing::ValuesIn(kRuns), [](const auto& info) {
  std::string name = std::string(info.param.program) + "_" + info.param.file;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
}  // namespace vrk
