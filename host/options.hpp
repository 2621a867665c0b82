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
  std::string data_directory;    // --data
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
// path). It prints nothing and ends nothing; of files it reads only the one
// --keys-file names.
OptionsReading read_host_options(const std::vector<std::string>& arguments, const std::string& program);

// The same for main's command line: throws UsageError for a bad one, and
// ProgramEnd{0} after printing the usage for --help or the version for --version.
HostOptions parse_host_options(int argc, char** argv, const char* program);

// The options as given again to a program that this one starts (run_command).
std::vector<std::string> child_arguments(const HostOptions& options);

// Starts the program at `path` with `options`, waits for it and returns its exit status.
int run_child_program(const std::string& path, const HostOptions& options);

std::unique_ptr<Host> make_headless_host(const HostOptions& options);
// The window host; nullptr when no window can be opened (no display).
std::unique_ptr<Host> make_window_host(const HostOptions& options);
// The terminal host; nullptr when standard input and output are not a terminal.
std::unique_ptr<Host> make_terminal_host(const HostOptions& options);

}  // namespace vrk
