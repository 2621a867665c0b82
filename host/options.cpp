// The host options: read from the command line, and written back for a
// program that this one starts, which runs as its child with the same host.
#include "host/options.hpp"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>

#include "host/installation.hpp"

namespace vrk {

// Printed by --help after a usage line with the program's name.
const char* const kHostUsage =
    "options:\n"
    "  --window               show the programs in a window (the default where a display is)\n"
    "  --headless             no window and no sleeping: the clock is virtual\n"
    "  --terminal             show the programs in this terminal (the default where no display is)\n"
    "  --keys SCRIPT          keys to type, e.g. '{enter} @500 0{enter}'\n"
    "  --keys-file FILE       the same, read from a file\n"
    "  --trace FILE           one line per retrace: tick, mode, scan lines, picture and palette CRC-32\n"
    "  --dump DIR             write PNG pictures into DIR ...\n"
    "  --dump-at T1,T2,...    ... at these ticks\n"
    "  --ticks N              end the run when the clock reaches tick N\n"
    "  --clock SECONDS        time of day at tick 0 (seconds since midnight, up to two decimals)\n"
    "  --data DIR             look for the data files in DIR first, then in data/ beside the\n"
    "                         program, then in ../share/vrk from the program's directory\n"
    "  --record FILE          record the run as a 70 fps video (H.264 in MP4) through ffmpeg\n"
    "  --record-size WxH      the video's size (default 1440x1080, 4:3)\n"
    "  --record-lossless      lossless RGB H.264 instead (best in a .mkv file)\n"
    "  --record-overwrite     --record may replace a file that exists\n"
    "  --dump-scaled          dumps at 4:3 in the record size instead of one pixel per pixel\n"
    "  --crt                  the window shows scan lines and a slight glow (F9 toggles)\n"
    "  --help                 show this help and end\n"
    "  --version              show the program's name and version and end\n";

namespace {

// Digits only, so a sign or a negative number is refused; nine digits at most keep std::stol from
// overflowing. "0" is accepted.
long parse_count(const std::string& option, const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    throw UsageError(option + " needs a whole number, not \"" + text + "\"");
  return std::stol(text);
}

// Seconds with at most two decimals, read as an exact whole number of hundredths.
long long parse_clock(const std::string& text) {
  // With no dot, substr(0, npos) takes the whole text and the fraction stays empty. ".5" is
  // refused because the whole part is empty, and "12." is taken as 12.00.
  const size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  if (whole.empty() || fraction.size() > 2 || whole.find_first_not_of("0123456789") != std::string::npos ||
      fraction.find_first_not_of("0123456789") != std::string::npos || whole.size() > 6)
    throw UsageError("--clock needs seconds since midnight with at most two decimals, not \"" + text + "\"");
  while (fraction.size() < 2) fraction += '0';
  // "3600.5" gives whole "3600" and fraction "50" after padding, which is 360050 hundredths; six
  // whole digits at most keep the product well inside long long.
  return std::stoll(whole) * 100 + std::stoll(fraction);
}

std::string read_text_file(const std::string& option, const std::string& path) {
  std::error_code error;
  // An error while checking counts as not a directory, so the open below then reports the problem.
  if (std::filesystem::is_directory(path, error)) throw UsageError(option + " " + path + ": a directory, not a file");
  std::ifstream in(path);
  if (!in) throw UsageError(option + " " + path + ": " + std::strerror(errno));
  // Reads the whole file; an empty file gives an empty script and therefore no keys.
  std::string text(std::istreambuf_iterator<char>(in), {});
  // Only a read error sets bad(); reaching the end of the file does not.
  if (in.bad()) throw UsageError(option + " " + path + ": cannot be read");
  return text;
}

// The containers a recording can go in: both take H.264, lossless or not.
constexpr const char* kRecordContainers[] = {".mp4", ".mkv"};

// A recording must be possible before anything runs: a known container, a
// directory that exists and can be written, and no file in the way.
void check_record_path(const RecordOptions& record) {
  namespace fs = std::filesystem;
  const fs::path path(record.path);
  // The extension is lower-cased first, so "RUN.MP4" is accepted.
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool known = false;
  for (const char* container : kRecordContainers) known = known || extension == container;
  if (!known) throw UsageError("--record " + record.path + ": the name must end in .mp4 or .mkv");
  // A bare name such as "run.mp4" is checked against the current directory.
  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code error;
  if (!fs::is_directory(directory, error))
    throw UsageError("--record " + record.path + ": no directory " + directory.string());
  // Creating a file in a directory needs both write and search permission on it.
  if (::access(directory.c_str(), W_OK | X_OK) != 0)
    throw UsageError("--record " + record.path + ": cannot write in " + directory.string() + ": " +
                     std::strerror(errno));
  if (fs::is_directory(path, error)) throw UsageError("--record " + record.path + ": a directory, not a file");
  // symlink_status sees the link itself, so even a link that points nowhere counts as a file in
  // the way.
  if (fs::exists(fs::symlink_status(path, error)) && !record.overwrite)
    throw UsageError("--record " + record.path + ": the file exists (--record-overwrite replaces it)");
}

// Options that mean nothing together, or without another, each refused with
// the options named.
void check_combinations(const HostOptions& options, const std::set<std::string>& given) {
  // given holds the option words only: values are consumed by value() and never inserted.
  auto has = [&](const char* option) { return given.count(option) != 0; };
  const char* const hosts[] = {"--headless", "--window", "--terminal"};
  // Checks each of the three pairs once, so the message names exactly the two hosts given.
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b)
      if (has(hosts[a]) && has(hosts[b]))
        throw UsageError(std::string(hosts[a]) + " and " + hosts[b] + " cannot go together: choose one host");
  if (has("--keys") && has("--keys-file")) throw UsageError("--keys and --keys-file cannot go together: choose one");
  // The key script, trace, dumps, tick limit and clock act only on the virtual clock of the
  // headless host.
  if (!options.headless) {
    for (const char* option : {"--keys", "--keys-file", "--trace", "--dump", "--dump-at", "--ticks", "--clock"})
      if (has(option)) throw UsageError(std::string(option) + " works only with --headless");
  }
  if (has("--dump") && !has("--dump-at")) throw UsageError("--dump needs --dump-at T1,T2,...");
  if (has("--dump-at") && !has("--dump")) throw UsageError("--dump-at needs --dump DIR");
  if (has("--dump-scaled") && !has("--dump")) throw UsageError("--dump-scaled needs --dump DIR");
  if (has("--crt") && (options.headless || options.terminal))
    throw UsageError(std::string("--crt works only in the window, not with ") +
                     (options.headless ? "--headless" : "--terminal"));
  // --record-pipe counts as recording too, because a started program gets it instead of --record.
  if (!has("--record") && !has("--record-pipe")) {
    // The record size is also the size of scaled dumps.
    if (has("--record-size") && !has("--dump-scaled"))
      throw UsageError("--record-size needs --record FILE or --dump-scaled");
    for (const char* option : {"--record-lossless", "--record-overwrite"})
      if (has(option)) throw UsageError(std::string(option) + " needs --record FILE");
  }
  // Only a directory given with --data is checked; the other data directories may well be missing.
  if (!options.data_directory.empty() && has("--data")) {
    std::error_code error;
    if (!std::filesystem::is_directory(options.data_directory, error))
      throw UsageError("--data " + options.data_directory + ": not a directory");
  }
  // With a pipe descriptor (zero or above) the frames go into a parent's recording, so there is no
  // file of our own to check.
  if (has("--record") && options.record.pipe < 0) check_record_path(options.record);
}

// Uses /proc/self/exe; if the link cannot be read, the current directory stands in for the
// program's directory.
std::filesystem::path executable_directory() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path(".") : self.parent_path();
}

// The inverse of parse_clock: 360050 hundredths gives "3600.50", with %02lld keeping a fraction
// such as 5 as "05".
std::string clock_argument(long long hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld", hundredths / 100, hundredths % 100);
  return text;
}

// Reads the options into `options`; throws UsageError for a bad command line.
// Returns what the command line asks for besides a run.
OptionsReading::Ask read_options(const std::vector<std::string>& arguments, HostOptions& options) {
  // A set, so an option repeated on the command line counts once in the combination checks.
  std::set<std::string> given;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    given.insert(option);
    // Advancing i here means the value is never read as an option itself, even when it starts with
    // "--".
    auto value = [&]() -> std::string {
      if (i + 1 >= arguments.size()) throw UsageError(option + " needs a value");
      return arguments[++i];
    };
    if (option == "--headless") {
      options.headless = true;
    } else if (option == "--window") {
      options.window = true;
    } else if (option == "--terminal") {
      options.terminal = true;
    } else if (option == "--keys") {
      // A repeated --keys replaces the earlier script, and the last one wins.
      options.keys = parse_key_script(value());
    } else if (option == "--keys-file") {
      options.keys = parse_key_script(read_text_file(option, value()));
    } else if (option == "--trace") {
      options.trace_path = value();
    } else if (option == "--dump") {
      options.dump_directory = value();
      // An empty name would put the pictures in the root directory.
      if (options.dump_directory.empty()) throw UsageError("--dump needs a directory, not an empty name");
    } else if (option == "--dump-at") {
      // Repeating --dump-at adds ticks to the list; an empty item such as "10,,20" is refused by
      // parse_count.
      std::stringstream list(value());
      std::string item;
      const size_t before = options.dump_ticks.size();
      while (std::getline(list, item, ',')) options.dump_ticks.push_back(parse_count("--dump-at", item));
      // An empty list would leave --dump with nothing to do.
      if (options.dump_ticks.size() == before) throw UsageError("--dump-at needs at least one tick (T1,T2,...)");
    } else if (option == "--ticks") {
      // parse_count refuses negative numbers, so any tick limit given here is zero or above.
      options.tick_limit = parse_count(option, value());
    } else if (option == "--clock") {
      options.clock_start = parse_clock(value());
    } else if (option == "--data") {
      options.data_directory = value();
    } else if (option == "--resume") {
      // Internal: a program started by a headless run continues its clock.
      std::stringstream list(value());
      // "--resume 1200:1000:200" gives tick 1200, ticks70 1000 and ticks60 200; a missing field
      // reads as empty, and parse_count refuses it.
      std::string tick, ticks70, ticks60;
      std::getline(list, tick, ':');
      std::getline(list, ticks70, ':');
      std::getline(list, ticks60, ':');
      options.resume_tick = parse_count(option, tick);
      options.resume_ticks70 = parse_count(option, ticks70);
      options.resume_ticks60 = parse_count(option, ticks60);
      options.resumed = true;
    } else if (option == "--record") {
      options.record.path = value();
    } else if (option == "--record-size") {
      try {
        // parse_record_size reports its errors as invalid_argument; they become UsageError so that
        // read_host_options reports them like any other bad option.
        parse_record_size(value(), options.record.width, options.record.height);
      } catch (const std::invalid_argument& error) {
        throw UsageError(error.what());
      }
    } else if (option == "--record-lossless") {
      options.record.lossless = true;
    } else if (option == "--record-pipe") {
      // Internal: a program started by a recording run writes on into its
      // parent's pipe (descriptor:time in 1/420 s).
      std::stringstream list(value());
      // "5:840" gives descriptor 5 and a start time of 840/420, that is 2 seconds.
      std::string descriptor, time;
      std::getline(list, descriptor, ':');
      std::getline(list, time, ':');
      options.record.pipe = static_cast<int>(parse_count(option, descriptor));
      options.record.start_time = parse_count(option, time);
    } else if (option == "--record-overwrite") {
      options.record.overwrite = true;
    } else if (option == "--full-screen") {
      // Internal: a program started from a full-screen window opens full-screen.
      options.full_screen = true;
    } else if (option == "--dump-scaled") {
      options.dump_scaled = true;
    } else if (option == "--crt") {
      options.crt = true;
    } else if (option == "--help" || option == "-h") {
      // Returns at once: any options after --help are not read, and the combinations are never
      // checked.
      return OptionsReading::Ask::help;
    } else if (option == "--version") {
      return OptionsReading::Ask::version;
    } else {
      throw UsageError("unknown option " + option + " (--help lists the options)");
    }
  }
  // Runs only after every option has been read, because a rule such as "--keys needs --headless"
  // depends on an option that may come later.
  check_combinations(options, given);
  return OptionsReading::Ask::run;
}

}  // namespace

// Both error types are kept as text, so the caller decides how to report them; any other exception
// passes through.
OptionsReading read_host_options(const std::vector<std::string>& arguments, const std::string& program) {
  OptionsReading reading;
  reading.options.program = program;
  try {
    reading.ask = read_options(arguments, reading.options);
  } catch (const UsageError& error) {
    reading.error = error.what();
  } catch (const KeyScriptError& error) {
    reading.error = error.what();
  }
  return reading;
}

HostOptions parse_host_options(int argc, char** argv, const char* program) {
  // Leaves out argv[0], the program's path, when it is there.
  OptionsReading reading = read_host_options(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), program);
  if (!reading.error.empty()) throw UsageError(reading.error);
  if (reading.ask == OptionsReading::Ask::help) {
    std::printf("usage: %s [options]\n%s", program, kHostUsage);
    throw ProgramEnd{0};
  }
  if (reading.ask == OptionsReading::Ask::version) {
    std::printf("%s %s\n", program, kVersion);
    throw ProgramEnd{0};
  }
  return std::move(reading.options);
}

// The order is the search order: the --data directory, then data/ beside the executable, then the
// installed data directory relative to it.
std::vector<std::string> data_directories(const HostOptions& options) {
  std::vector<std::string> directories;
  if (!options.data_directory.empty()) directories.push_back(options.data_directory);
  const std::filesystem::path program_directory = executable_directory();
  directories.push_back((program_directory / "data").string());
  directories.push_back((program_directory / kInstalledDataRelative).lexically_normal().string());
  return directories;
}

// Writes options back in a form read_options accepts, so that a started program rebuilds the same
// host with its clock, keys and recording carried on.
std::vector<std::string> child_arguments(const HostOptions& options) {
  std::vector<std::string> arguments;
  if (options.headless) arguments.push_back("--headless");
  if (options.window) arguments.push_back("--window");
  if (options.terminal) arguments.push_back("--terminal");
  // A started program sits beside this one and finds the same directories
  // by itself; only a --data given here is passed on.
  if (!options.data_directory.empty()) arguments.insert(arguments.end(), {"--data", options.data_directory});
  if (options.headless) {
    // The start clock is always passed for a headless run, even when it is zero.
    arguments.insert(arguments.end(), {"--clock", clock_argument(options.clock_start)});
    // The keys are always passed; an empty list gives an empty script, which parses back to no
    // keys.
    arguments.insert(arguments.end(), {"--keys", format_key_script(options.keys)});
    if (!options.trace_path.empty()) arguments.insert(arguments.end(), {"--trace", options.trace_path});
    // Dumps still to come; none left leaves the started program without --dump.
    if (!options.dump_directory.empty() && !options.dump_ticks.empty()) {
      arguments.insert(arguments.end(), {"--dump", options.dump_directory});
      std::string ticks;
      for (long t : options.dump_ticks) ticks += (ticks.empty() ? "" : ",") + std::to_string(t);
      arguments.insert(arguments.end(), {"--dump-at", ticks});
      if (options.dump_scaled) arguments.push_back("--dump-scaled");
    }
    // A negative tick_limit means no limit, so nothing is passed.
    if (options.tick_limit >= 0) arguments.insert(arguments.end(), {"--ticks", std::to_string(options.tick_limit)});
  }
  if (options.record.pipe >= 0) {
    arguments.insert(arguments.end(), {"--record-pipe", std::to_string(options.record.pipe) + ":" +
                                                            std::to_string(options.record.start_time)});
    // The size is always passed with the pipe, so the child draws frames the same size as those
    // already in the stream.
    arguments.insert(arguments.end(), {"--record-size", std::to_string(options.record.width) + "x" +
                                                            std::to_string(options.record.height)});
    if (options.record.lossless) arguments.push_back("--record-lossless");
  }
  // Passed only for the window, because check_combinations refuses --crt with --headless or
  // --terminal.
  if (options.crt && !options.headless && !options.terminal) arguments.push_back("--crt");
  if (options.full_screen) arguments.push_back("--full-screen");
  if (options.resumed) {
    // "--resume tick:ticks70:ticks60", the three counters read back at the --resume option.
    arguments.insert(arguments.end(),
                     {"--resume", std::to_string(options.resume_tick) + ":" + std::to_string(options.resume_ticks70) +
                                      ":" + std::to_string(options.resume_ticks60)});
  }
  return arguments;
}

}  // namespace vrk
