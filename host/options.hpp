// The command-line options every host understands (host/options.cpp reads them
// and writes them back for a started program), and the host factories.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "host/key_script.hpp"
#include "host/recorder.hpp"

namespace vrk {

struct HostOptions {
  std::string program;           // "vrkdemo"
  std::string executable;        // path of the running program
  std::string data_directory;    // --data: looked in first; empty when not given
  bool headless = false;         // --headless
  bool window = false;           // --window: a window even where no display is announced
  bool terminal = false;         // --terminal: the terminal even where a display is
  std::vector<ScriptKey> keys;   // --keys / --keys-file
  std::string trace_path;        // --trace
  std::string dump_directory;    // --dump
  std::vector<long> dump_ticks;  // --dump-at
  long tick_limit = -1;          // --ticks
  long long clock_start = 0;     // --clock, in hundredths of a second
  // Where a program started by a headless run takes over its parent's clock
  // (tick, ticks of 1/70 s and of 1/60 s so far); its trace then appends.
  long resume_tick = 0;
  long resume_ticks70 = 0;
  long resume_ticks60 = 0;
  bool resumed = false;
  // Capture and the window's look.
  RecordOptions record;      // --record FILE, --record-size WxH, --record-lossless
  bool dump_scaled = false;  // --dump-scaled: dumps at 4:3 in the record size
  bool crt = false;          // --crt: scan lines and a slight glow in the window
  // Internal: a program started from a full-screen window opens full-screen.
  bool full_screen = false;
};

// A command line the hosts cannot run with; the message says why.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the options mean, for --help and a usage error.
extern const char* const kHostUsage;

// What a command line asks for: the options, or why the hosts cannot run with it.
struct OptionsReading {
  HostOptions options;
  std::string error;  // empty for a good command line
  // --help asks for kHostUsage, --version for the name and version, instead of a run.
  enum class Ask { run, help, version } ask = Ask::run;
};

// Reads the host options of `arguments` (the command line after the program's
// path). Refused: an unknown option or value, options that conflict or mean
// nothing together, a --data that is no directory, a --record file that could
// not be written. It prints nothing and ends nothing; of files it reads only
// the one --keys-file names, and it looks whether --data and the directory of
// --record are there.
OptionsReading read_host_options(const std::vector<std::string>& arguments, const std::string& program);

// The same for main's command line: throws UsageError for a bad one, and
// ProgramEnd{0} after printing the usage for --help or the version for --version.
HostOptions parse_host_options(int argc, char** argv, const char* program);

// The directories a program takes its data files from, in order: --data,
// data/ beside the program (the build tree), then share/vrk of the
// installation the program is in (../share/vrk from its own directory).
std::vector<std::string> data_directories(const HostOptions& options);

// The options as given again to a program that this one starts (run_command).
std::vector<std::string> child_arguments(const HostOptions& options);

// A host as the launcher runs it: what the program sees, and the end of the run.
class ProgramHost : public Host {
 public:
  // The program has ended with `status`: the host puts the display back,
  // finishes its recording and returns the run's exit status, which is not 0
  // when the recording failed.
  virtual int finish(int status) { return status; }
};

// The host that `options` ask for, as the platform's build chooses it; throws
// UsageError when there is none to be had.
std::unique_ptr<ProgramHost> make_host(const HostOptions& options);

std::unique_ptr<ProgramHost> make_headless_host(const HostOptions& options);
// The window host; nullptr when no window can be opened (no display, or only
// SDL's offscreen or dummy video), with the reason in `reason`.
std::unique_ptr<ProgramHost> make_window_host(const HostOptions& options, std::string& reason);
// The terminal host; nullptr when standard input and output are not a
// terminal, or the terminal cannot show colours and move its cursor (TERM
// unset or "dumb"), with the reason in `reason`.
std::unique_ptr<ProgramHost> make_terminal_host(const HostOptions& options, std::string& reason);

}  // namespace vrk
