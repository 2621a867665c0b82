// The host options: command lines that cannot mean what they say are refused
// with one line naming the options, before anything runs.
#include "host/options.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/test_support.hpp"

namespace vrk {
namespace {

// `words` is taken by value, so the `char*` pointers into its strings stay valid for the whole
// call. The `nullptr` ends argv as a real one would, and the count leaves it out.
HostOptions parse(std::vector<std::string> words) {
  words.insert(words.begin(), "vrkdemo");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return parse_host_options(static_cast<int>(words.size()), argv.data(), "vrkdemo");
}

// The message of the UsageError that `words` give, or "accepted".
std::string refusal(const std::vector<std::string>& words) {
  // Only UsageError is turned into a message. Any other exception escapes and fails the test.
  try {
    parse(words);
  } catch (const UsageError& error) {
    return error.what();
  }
  return "accepted";
}

TEST(HostOptions, ConflictingOrMeaninglessCombinationsAreRefusedNamingTheOptions) {
  const struct {
    std::vector<std::string> words;
    const char* message;
  } cases[] = {
      {{"--headless", "--window"}, "--headless and --window cannot go together"},
      {{"--headless", "--terminal"}, "--headless and --terminal cannot go together"},
      {{"--window", "--terminal"}, "--window and --terminal cannot go together"},
      {{"--headless", "--keys", "a", "--keys-file", "/dev/null"}, "--keys and --keys-file cannot go together"},
      {{"--headless", "--dump", "."}, "--dump needs --dump-at"},
      {{"--headless", "--dump-at", "5"}, "--dump-at needs --dump"},
      {{"--headless", "--dump", ".", "--dump-at", ""}, "--dump-at needs at least one tick"},
      {{"--headless", "--dump", "", "--dump-at", "8"}, "--dump needs a directory"},
      {{"--headless", "--dump-scaled"}, "--dump-scaled needs --dump"},
      {{"--ticks", "100"}, "--ticks works only with --headless"},
      {{"--window", "--keys", "{enter}"}, "--keys works only with --headless"},
      {{"--terminal", "--trace", "t.txt"}, "--trace works only with --headless"},
      {{"--clock", "100"}, "--clock works only with --headless"},
      {{"--headless", "--crt"}, "--crt works only in the window, not with --headless"},
      {{"--terminal", "--crt"}, "--crt works only in the window, not with --terminal"},
      {{"--record-size", "640x480"}, "--record-size needs --record FILE or --dump-scaled"},
      {{"--headless", "--record-lossless"}, "--record-lossless needs --record FILE"},
      {{"--record-overwrite"}, "--record-overwrite needs --record FILE"},
  };
  for (const auto& c : cases) {
    const std::string message = refusal(c.words);
    // `rfind(..., 0)` only matches at position 0, so this checks that the message starts with the
    // expected text. Further explanation may follow it.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    // A refusal is one line.
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
  // What a program started by another receives is accepted.
  EXPECT_EQ(refusal({"--window", "--crt", "--record-pipe", "5:120", "--record-size", "640x480", "--full-screen"}),
            "accepted");
}

TEST(HostOptions, FilesThatCannotServeAreRefusedWithTheReason) {
  const std::string directory = testing::make_temporary_directory();
  const std::string file = directory + "/existing.mp4";
  // One byte is enough to create the file. The `--data` case uses it as a path that exists but is
  // not a directory, and the `--record` case as a file that already exists.
  std::ofstream(file) << "x";
  const struct {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"--headless", "--keys-file", directory}, "--keys-file " + directory + ": a directory, not a file"},
      {{"--headless", "--keys-file", directory + "/none"}, "--keys-file " + directory + "/none: No such file"},
      {{"--data", file}, "--data " + file + ": not a directory"},
      {{"--data", directory + "/none"}, "--data " + directory + "/none: not a directory"},
      {{"--record", directory + "/none/show.mp4"}, "--record " + directory + "/none/show.mp4: no directory"},
      {{"--record", file}, "--record " + file + ": the file exists (--record-overwrite replaces it)"},
      {{"--record", directory + "/show.webm"},
       "--record " + directory + "/show.webm: the name must end in .mp4 or .mkv"},
      {{"--record", directory + "/show"}, "--record " + directory + "/show: the name must end in .mp4 or .mkv"},
      {{"--record", directory}, "--record " + directory + ": the name must end in .mp4 or .mkv"},
  };
  for (const auto& c : cases) {
    const std::string message = refusal(c.words);
    // Only a prefix is checked, because the text after the reason, such as the system's wording
    // after "No such file", may vary.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
  }
  EXPECT_EQ(refusal({"--record", file, "--record-overwrite"}), "accepted");
  // The extension is matched whatever its case, so `.MKV` is accepted.
  EXPECT_EQ(refusal({"--record", directory + "/show.MKV"}), "accepted");
  if (geteuid() != 0) {  // root writes anywhere
    // A directory made read-only makes `--record` fail its check that it can write there. The mode
    // is put back afterwards so that `remove_all` can delete the directory.
    chmod(directory.c_str(), 0555);
    EXPECT_NE(refusal({"--record", directory + "/show.mp4"}).find("cannot write in"), std::string::npos);
    chmod(directory.c_str(), 0755);
  }
  std::filesystem::remove_all(directory);
}

// A started program is given back only what means something to its host.
TEST(HostOptions, ChildArgumentsParseBackForEveryHost) {
  // The clock `12.5` comes back below as 1250, a value a hundred times the one given.
  HostOptions headless = parse({"--headless", "--keys", "{enter} @50 0{enter}", "--ticks", "900", "--clock", "12.5"});
  headless.resumed = true;
  // These fields are set directly, as a run would have them. A real data directory lets the
  // child's `--data` pass the directory check.
  headless.data_directory = vrk::testing::kDataDir;
  const HostOptions again = [&] {
    std::vector<std::string> words = child_arguments(headless);
    return parse(words);
  }();
  EXPECT_TRUE(again.headless);
  EXPECT_EQ(again.tick_limit, 900);
  EXPECT_EQ(again.clock_start, 1250);
  // Keys are compared only by count here. The key script test checks keys read back in full.
  EXPECT_EQ(again.keys.size(), headless.keys.size());

  HostOptions window = parse({"--window", "--crt"});
  window.full_screen = true;
  window.data_directory = vrk::testing::kDataDir;
  const HostOptions window_child = parse(child_arguments(window));
  EXPECT_TRUE(window_child.window && window_child.crt && window_child.full_screen);

  // `--terminal` and `--crt` are set after parsing, because the parser refuses them together.
  // `child_arguments` must then leave out `--crt`, or the child would be refused.
  HostOptions terminal = parse({});
  terminal.terminal = true;
  terminal.crt = true;  // asked for, but this run went to the terminal
  terminal.data_directory = vrk::testing::kDataDir;
  EXPECT_FALSE(parse(child_arguments(terminal)).crt);
}

// A run without --data whose default directories are missing reads its files
// as empty; the program it starts must not be refused for a --data it was given.
TEST(HostOptions, ChildOfARunWithoutDataIsGivenNoData) {
  HostOptions options = parse({"--headless", "--ticks", "100", "--clock", "45296.78"});
  std::vector<std::string> words = child_arguments(options);
  // Without `--data`, no `--data` is passed on, so the child is not refused for a directory that
  // does not exist.
  EXPECT_EQ(std::find(words.begin(), words.end(), "--data"), words.end());
  EXPECT_EQ(refusal(words), "accepted");

  options = parse({"--data", vrk::testing::kDataDir});
  words = child_arguments(options);
  ASSERT_NE(std::find(words.begin(), words.end(), "--data"), words.end());
  // A `--data` that was given is passed on and read back unchanged.
  EXPECT_EQ(parse(words).data_directory, vrk::testing::kDataDir);
}

}  // namespace
}  // namespace vrk
