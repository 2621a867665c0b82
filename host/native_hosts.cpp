// The native build's choice of host: headless when asked, otherwise a window
// where a display is, otherwise the terminal. The one place that knows every
// native host.
#include <cstdlib>
#include <string>

#include "host/options.hpp"

namespace vrk {

namespace {

bool display_available() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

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

}  // namespace vrk
