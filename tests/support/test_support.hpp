// Helpers shared by the tests: a host that runs without time passing, and a way
// to run the built programs headless from a key script and read their trace.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/machine.hpp"
#include "host/host.hpp"

namespace vrk::testing {

// Where the build tree, its data files and the source tree are. Only
// test_support.cpp is compiled with these paths, so that no other test's
// object depends on where the trees lie and a fresh clone can reuse them
// from the compiler cache.
extern const char* const kBinaryDir;
extern const char* const kDataDir;
extern const char* const kSourceDir;

// A host for unit tests: counts retraces, types the keys it is given, and ends
// the program (status 3) when a key is awaited that will never come.
class TestHost : public Host {
 public:
  void attach(const Screen& screen, KeyQueue& keys) override {
    screen_ = &screen;
    keys_ = &keys;
  }
  void wait_retrace() override { ++retraces; }
  void poll_keys() override { deliver(); }
  void wait_key() override {
    deliver();
    if (keys_->empty()) throw ProgramEnd{3};
  }
  int64_t clock_hundredths() override { return hundredths; }
  void palette_written(int entry) override {
    if (entry == 0) ++colour0_writes;
  }
  int run_program(const std::string& path) override {
    programs_run.push_back(path);
    return 0;
  }

  // Types keys: each becomes visible at the next poll or key wait.
  void type(const std::vector<KeyText>& keys) { to_type.insert(to_type.end(), keys.begin(), keys.end()); }

  int retraces = 0;
  int colour0_writes = 0;
  int64_t hundredths = 0;
  std::deque<KeyText> to_type;
  std::vector<std::string> programs_run;

 private:
  void deliver() {
    while (!to_type.empty() && keys_->push(to_type.front())) to_type.pop_front();
  }
  const Screen* screen_ = nullptr;
  KeyQueue* keys_ = nullptr;
};

// A machine on a TestHost, reading data files from `data_directory`, or from
// `files` (which must outlive it).
struct TestMachine {
  explicit TestMachine(const std::string& data_directory = vrk::testing::kDataDir) : pc(host, "test", data_directory) {}
  explicit TestMachine(const DataFiles& files) : pc(host, "test", files) {}
  TestHost host;
  Machine pc;
};

// What a headless run of one of the built programs left behind.
struct HeadlessRun {
  int status = -1;
  std::vector<std::string> trace;  // one line per retrace wait
  std::string errors;              // what it wrote on stderr
};

// Runs build/<program> (or the program at a path with a slash) --headless with
// `arguments` (plus --trace into a fresh temporary file) and collects the trace.
HeadlessRun run_headless(const std::string& program, const std::vector<std::string>& arguments);

// Copies of the built `programs` alone in a fresh directory's bin/ (returned),
// with no data files beside them or in its share/vrk: their runs find only the
// files that --data gives them.
std::string lone_programs(const std::vector<std::string>& programs);

// A fresh, empty temporary directory for one test, removed when the test
// program ends unless `keep` asks for it to stay (pictures for a person to see).
std::string make_temporary_directory(bool keep = false);

// The tick (first field) of a trace line.
long trace_tick(const std::string& line);

// The palette CRC (fifth field) of a trace line, and a CRC as the trace writes it.
std::string trace_palette(const std::string& line);
std::string hex8(uint32_t value);

}  // namespace vrk::testing
