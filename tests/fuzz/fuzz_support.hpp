// What the fuzz targets share: a machine whose data files are held in memory,
// so that each input becomes a data file without touching the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/data_files.hpp"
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
  FuzzMachine() : pc(host, "fuzz", files) {}
  void write(const std::string& name, const uint8_t* data, size_t size) { files.set(name, data, size); }
  MemoryDataFiles files;
  QuietHost host;
  Machine pc;
};

// One machine per fuzzing process.
inline FuzzMachine& machine() {
  static FuzzMachine* instance = new FuzzMachine();
  return *instance;
}

}  // namespace vrk::fuzz
