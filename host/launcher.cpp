// Program start-up: reads the host options, builds the host and the machine,
// runs the program's entry procedure and turns its end into an exit status.
// The one place that knows every host.
#include <cstdio>
#include <cstdlib>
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

bool display_available() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

// The window where a display is, else the terminal; --window and --terminal
// insist on theirs.
std::unique_ptr<ProgramHost> make_host(const HostOptions& options) {
  if (options.headless) return make_headless_host(options);
  std::string window_reason;
  if (!options.terminal && (options.window || display_available())) {
    if (auto host = make_window_host(options, window_reason)) return host;
    if (options.window) throw UsageError("cannot open a window: " + window_reason);
  }
  std::string terminal_reason;
  if (auto host = make_terminal_host(options, terminal_reason)) return host;
  if (options.terminal) throw UsageError("cannot draw in the terminal: " + terminal_reason);
  const std::string no_window =
      window_reason.empty() ? "no display to open a window on" : "cannot open a window (" + window_reason + ")";
  throw UsageError(no_window + " and " + terminal_reason + "; run with --headless");
}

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
