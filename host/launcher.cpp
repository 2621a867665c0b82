// Program start-up: reads the host options, builds the host the platform
// picks for them (make_host), runs the program's entry procedure on the
// machine and turns its end into an exit status.
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/data_files.hpp"
#include "common/machine.hpp"
#include "host/host.hpp"
#include "host/options.hpp"

namespace vrk {

namespace {

// A failure the PC's run-time stops a program for: its message, the module and
// a code address, then a key to return to the system.
int report_fatal(Machine& machine, const std::string& message) {
  try {
    machine.print_line(message + " in module " + machine.program_name() + " at 0000:0000");
    machine.print_line("Hit any key to return to system");
    machine.wait_key();
  } catch (const ProgramEnd&) {
  }
  std::fprintf(stderr, "%s: %s\n", machine.program_name().c_str(), message.c_str());
  return 1;
}

}  // namespace

int run_with_host(int argc, char** argv, const char* program, ProgramEntry entry) {
  HostOptions options;
  std::unique_ptr<ProgramHost> host;
  try {
    options = parse_host_options(argc, argv, program);
    host = make_host(options);
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
    return 2;
  }
  const DirectoryDataFiles data_files(data_directories(options));
  Machine machine(*host, program, data_files);
  int status = 0;
  try {
    entry(machine);
  } catch (const ProgramEnd& end) {
    status = end.status;
  } catch (const FatalError& error) {
    status = report_fatal(machine, error.message);
  } catch (const std::bad_alloc&) {
    status = report_fatal(machine, "Out of memory");
  }
  return host->finish(status);
}

}  // namespace vrk
