/*
 * Creates temporary directories and records them in a static registry that deletes them at normal
 * exit. It runs a built program in a forked child with stderr captured to a file, then reads back
 * the trace and error files. It also parses fields of trace lines.
 */
#include "support/test_support.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vrk::testing {

const char* const kBinaryDir = VRK_BINARY_DIR;
const char* const kDataDir = VRK_DATA_DIR;
const char* const kSourceDir = VRK_SOURCE_DIR;

namespace {

// The temporary directories of this test process, removed when it ends.
struct TemporaryDirectories {
  std::vector<std::string> paths;
  // This destructor runs at normal exit because the registry is a function-local static; abort,
  // _exit or a crash leave the directories behind. Errors go into `ignored`, so a missing path
  // never throws here.
  ~TemporaryDirectories() {
    std::error_code ignored;
    for (const std::string& path : paths) std::filesystem::remove_all(path, ignored);
  }
};

TemporaryDirectories& temporary_directories() {
  static TemporaryDirectories directories;
  return directories;
}

}  // namespace

std::string make_temporary_directory(bool keep) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vrk-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place with a unique suffix and creates the directory; a test
  // cannot go on without it, so failure aborts.
  if (!mkdtemp(pattern.data())) std::abort();
  if (!keep) temporary_directories().paths.push_back(pattern);
  return pattern;
}

std::string lone_programs(const std::vector<std::string>& programs) {
  const std::filesystem::path bin = std::filesystem::path(make_temporary_directory()) / "bin";
  std::filesystem::create_directory(bin);
  for (const std::string& program : programs)
    std::filesystem::copy_file(std::filesystem::path(kBinaryDir) / program, bin / program);
  return bin.string();
}

HeadlessRun run_headless(const std::string& program, const std::vector<std::string>& arguments) {
  const std::string directory = make_temporary_directory();
  const std::string trace_path = directory + "/trace.txt";
  const std::string errors_path = directory + "/stderr.txt";
  // A bare name resolves under kBinaryDir, while any name containing a slash is used as given.
  const std::string path =
      program.find('/') == std::string::npos ? std::string(kBinaryDir) + "/" + program : program;
  std::vector<std::string> all = {path, "--headless", "--trace", trace_path};
  all.insert(all.end(), arguments.begin(), arguments.end());

  HeadlessRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    // These pointers point into the child's copy of `all`, which stays alive until execv replaces
    // the process.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // 126 marks a failed redirect and 127 a failed execv. _exit skips the static registry's
    // destructor, which would otherwise delete directories the parent still uses.
    if (!freopen(errors_path.c_str(), "w", stderr)) _exit(126);
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The status is -1 when the child did not exit normally, for instance when a signal killed it.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

  std::ifstream trace(trace_path);
  for (std::string line; std::getline(trace, line);) run.trace.push_back(line);
  std::ifstream errors(errors_path);
  run.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
  // The directory is also in the registry; removing it now keeps runs from piling up, and the
  // later remove_all on a missing path just reports an ignored error.
  std::filesystem::remove_all(directory);
  return run;
}

// Parses the text before the first space, so "120 ..." gives 120; std::stol throws when that text
// is not a number.
long trace_tick(const std::string& line) { return std::stol(line.substr(0, line.find(' '))); }

std::string trace_palette(const std::string& line) {
  std::istringstream in(line);
  std::string field;
  for (int i = 0; i < 5; ++i) in >> field;
  return field;
}

std::string hex8(uint32_t value) {
  char text[9];
  // Prints zero-padded lowercase hex, so 0xBEEF gives "0000beef"; the 9 bytes hold 8 digits and
  // the terminator.
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

}  // namespace vrk::testing
