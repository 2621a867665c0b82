// Fuzzes the host's option parsing with any command line: the input's bytes
// split at NULs are the arguments (--keys-file is read as --keys, so that no
// input names a file to read). The parser refuses with a message or accepts;
// what it accepts, written back for a started program, reads back the same.
#include <string>
#include <vector>

#include "host/options.hpp"

namespace {

bool same(const vrk::HostOptions& a, const vrk::HostOptions& b) {
  if (a.keys.size() != b.keys.size()) return false;
  for (size_t i = 0; i < a.keys.size(); ++i)
    if (a.keys[i].hold_tick != b.keys[i].hold_tick || a.keys[i].key != b.keys[i].key) return false;
  const bool piped = a.record.pipe >= 0;
  return a.headless == b.headless && a.window == b.window && a.terminal == b.terminal &&
         a.data_directory == b.data_directory && a.trace_path == b.trace_path &&
         a.dump_directory == b.dump_directory && a.dump_ticks == b.dump_ticks && a.tick_limit == b.tick_limit &&
         a.clock_start == b.clock_start && a.resumed == b.resumed && a.resume_tick == b.resume_tick &&
         a.resume_ticks70 == b.resume_ticks70 && a.resume_ticks60 == b.resume_ticks60 &&
         a.record.pipe == b.record.pipe &&
         (!piped || (a.record.start_time == b.record.start_time && a.record.width == b.record.width &&
                     a.record.height == b.record.height && a.record.lossless == b.record.lossless)) &&
         a.dump_scaled == b.dump_scaled && a.crt == b.crt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vrk;
  std::vector<std::string> arguments(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      arguments.emplace_back();
    else
      arguments.back() += static_cast<char>(data[i]);
  }
  for (std::string& argument : arguments)
    if (argument == "--keys-file") argument = "--keys";
  const OptionsReading reading = read_host_options(arguments, "vrkdemo");
  if (!reading.error.empty() || reading.ask != OptionsReading::Ask::run) return 0;
  const OptionsReading again = read_host_options(child_arguments(reading.options), "vrkdemo");
  if (!again.error.empty() || again.ask != OptionsReading::Ask::run || !same(reading.options, again.options))
    __builtin_trap();
  return 0;
}
