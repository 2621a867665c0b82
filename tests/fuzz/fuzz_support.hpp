// What the readers' fuzz targets share: a machine over a private data
// directory, and a way to put the fuzzer's bytes there as a data file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/machine.hpp"
#include "host/host.hpp"

namespace vrk::fuzz {

// A host that never waits and has no keys: the readers need neither.
class QuietHost : public Host {
 public:
  void attach(const Screen&, KeyQueue&) override {}
  void wait_retrace() override {}
  void poll_keys() override {}
  void wait_key() override { throw ProgramEnd{3}; }
  int64_t clock_hundredths() override { return 0; }
  int run_program(const std::string&) override { return 1; }
};

struct FuzzMachine {
  FuzzMachine() : directory(make_directory()), pc(host, "fuzz", directory) {}
  static std::string make_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vrk-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
  }
  void write(const std::string& name, const uint8_t* data, size_t size) {
    std::ofstream out(directory + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string directory;
  QuietHost host;
  Machine pc;
};

// One machine per fuzzing process.
inline FuzzMachine& machine() {
  static FuzzMachine* instance = new FuzzMachine();
  return *instance;
}

}  // namespace vrk::fuzz
