// The headless host: the virtual clock, the key script, the trace, PNG dumps
// at chosen ticks, and a video of the run when asked (host/headless_host.hpp
// says when keys arrive).
#include "host/headless_host.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <ctime>

#include "host/child_program.hpp"
#include "host/recorder.hpp"

namespace vrk {

namespace {

// Set in the environment, names a file that gets one line per tick: the tick
// and the CPU time the process has used so far, in seconds (scripts/bench-show).
constexpr const char* kCpuLogVariable = "VRK_CPU_LOG";

double process_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// A signal that ends a recording run is taken at the next tick, so that the
// run ends in order and ffmpeg finishes the file before the program ends.
volatile sig_atomic_t ending_signal = 0;

void on_ending_signal(int signal_number) {
  if (!ending_signal) ending_signal = signal_number;
}

void end_recording_runs_in_order() {
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2})
    ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

HeadlessHost::HeadlessHost(const HostOptions& options) : options_(options), pending_(options.keys) {
  tick_ = options.resume_tick;
  ticks70_ = options.resume_ticks70;
  ticks60_ = options.resume_ticks60;
  last_key_taken_tick_ = tick_;
  if (!options.trace_path.empty()) {
    trace_.reset(std::fopen(options.trace_path.c_str(), options.resumed ? "a" : "w"));
    if (!trace_)
      std::fprintf(stderr, "%s: cannot write the trace %s\n", options.program.c_str(), options.trace_path.c_str());
  }
  if (const char* cpu_log = std::getenv(kCpuLogVariable))
    cpu_log_.reset(std::fopen(cpu_log, options.resumed ? "a" : "w"));
  recorder_ = start_recorder(options.record, options.program);
  if (recorder_) end_recording_runs_in_order();
  show_progress_ = recorder_ && isatty(2);
  started_ = std::chrono::steady_clock::now();
}

HeadlessHost::~HeadlessHost() {
  if (show_progress_ && progress_shown_) std::fputc('\n', stderr);
}

int HeadlessHost::finish(int status) {
  if (trace_) std::fflush(trace_.get());
  if (show_progress_ && progress_shown_) std::fputc('\n', stderr);
  progress_shown_ = false;
  return finish_recording(recorder_.get(), options_.program, status);
}

void HeadlessHost::attach(const Screen& screen, KeyQueue& keys) {
  screen_ = &screen;
  keys_ = &keys;
}

void HeadlessHost::wait_retrace() {
  end_if_tick_limit_reached();
  advance_one_tick();
  if (trace_) {
    std::fprintf(trace_.get(), "%ld %d %d %08" PRIx32 " %08" PRIx32 "\n", tick_, static_cast<int>(screen_->mode),
                 screen_->max_scan_line, picture_crc(*screen_), palette_crc(*screen_));
  }
  waited_ = true;
  after_tick();
}

// A poll that finds no key while the program has not waited since the last
// poll lets one tick pass: a busy poll loop takes time, as on the PC. That
// poll has found nothing; a key that the passing tick makes due enters the
// queue at the next poll.
void HeadlessHost::poll_keys() {
  end_if_tick_limit_reached();
  enqueue_due_keys();
  if (!keys_->empty()) {
    last_key_taken_tick_ = tick_;
  } else if (!waited_) {
    advance_one_tick();
    after_tick();
  }
  waited_ = false;
}

// Nobody is at the keyboard: time jumps to the moment the next scripted key
// is pressed, and stops at the first tick at which the queue holds a key.
// With the script used up the run cannot go on.
void HeadlessHost::wait_key() {
  end_if_tick_limit_reached();
  waited_ = false;
  enqueue_due_keys();
  while (keys_->empty()) {
    if (next_key_ >= pending_.size()) end_with_keys_exhausted();
    const long hold_tick = pending_[next_key_].hold_tick;
    while (tick_ < hold_tick) {
      advance_one_tick();
      after_tick();
    }
    enqueue_due_keys();
  }
  last_key_taken_tick_ = tick_;
}

int64_t HeadlessHost::clock_hundredths() {
  // Elapsed time is ticks70/70 + ticks60/60 seconds = (6 ticks70 + 7 ticks60) / 420.
  return options_.clock_start + (600LL * ticks70_ + 700LL * ticks60_) / 420;
}

int HeadlessHost::run_program(const std::string& path) {
  if (trace_) std::fflush(trace_.get());
  HostOptions child = options_;
  child.resumed = true;
  child.resume_tick = tick_;
  child.resume_ticks70 = ticks70_;
  child.resume_ticks60 = ticks60_;
  // The PC's keyboard buffer outlives the program: queued keys reach the next one.
  child.keys.clear();
  while (auto key = keys_->pop()) child.keys.push_back({tick_, *key});
  child.keys.insert(child.keys.end(), pending_.begin() + static_cast<long>(next_key_), pending_.end());
  child.dump_ticks.clear();
  for (long t : options_.dump_ticks)
    if (t > tick_) child.dump_ticks.push_back(t);
  // The started program's frames go on in this run's recording.
  if (recorder_) {
    child.record.pipe = recorder_->pipe_descriptor();
    child.record.start_time = recorder_->time_units();
  }
  if (show_progress_ && progress_shown_) std::fputc('\n', stderr);

  const ChildEnd end = run_child_program(path, child_arguments(child), child.record.pipe);
  if (end.signal) throw ProgramEnd{128 + end.signal};
  // The child used up the clock and the script; this run ends with its result.
  if (end.status != 0) throw ProgramEnd{end.status};
  return 0;
}

// --ticks N ends the run when the clock reaches N, at once for a clock that
// is there already (--ticks 0, or a started program resuming past it).
void HeadlessHost::end_if_tick_limit_reached() {
  if (options_.tick_limit >= 0 && tick_ >= options_.tick_limit) {
    if (trace_) std::fflush(trace_.get());
    throw ProgramEnd{0};
  }
}

void HeadlessHost::advance_one_tick() {
  if (ending_signal) throw ProgramEnd{128 + ending_signal};
  ++tick_;
  if (screen_->mode == ScreenMode::graphics_640x480)
    ++ticks60_;
  else
    ++ticks70_;
  if (recorder_) record_tick();
  if (cpu_log_) std::fprintf(cpu_log_.get(), "%ld %.6f\n", tick_, process_cpu_seconds());
}

// The picture as drawn by this retrace becomes the video's frames for it.
void HeadlessHost::record_tick() {
  render_screen(*screen_, picture_);
  recorder_->retrace(picture_, screen_->mode == ScreenMode::graphics_640x480);
  if (show_progress_ && tick_ % 35 == 0) show_progress();
}

// One line on the terminal, rewritten in place: where the run is and how
// much faster than the PC it goes.
void HeadlessHost::show_progress() {
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  if (wall < next_progress_) return;
  next_progress_ = wall + 0.25;
  const double emulated = (ticks70_ - options_.resume_ticks70) / 70.0 + (ticks60_ - options_.resume_ticks60) / 60.0;
  std::fprintf(stderr, "\r%s: tick %ld, mode %d, %.1f s of the show, %.1fx real time   ", options_.program.c_str(),
               tick_, static_cast<int>(screen_->mode), ticks70_ / 70.0 + ticks60_ / 60.0,
               wall > 0 ? emulated / wall : 0.0);
  progress_shown_ = true;
}

// What happens at every tick, whatever made it pass. Keys that become due
// wait in the script until the next poll or key wait takes them in.
void HeadlessHost::after_tick() {
  if (std::find(options_.dump_ticks.begin(), options_.dump_ticks.end(), tick_) != options_.dump_ticks.end()) dump();
  end_if_tick_limit_reached();
  // A program that only polls (the note readers between pages) would run for
  // ever once nobody types any more.
  if (next_key_ >= pending_.size() && keys_->empty() && tick_ - last_key_taken_tick_ >= kIdleTicksLimit)
    end_with_keys_exhausted();
}

void HeadlessHost::end_with_keys_exhausted() {
  if (trace_) std::fflush(trace_.get());
  std::fprintf(stderr, "keys exhausted at tick %ld\n", tick_);
  throw ProgramEnd{kKeysExhaustedStatus};
}

void HeadlessHost::enqueue_due_keys() {
  while (next_key_ < pending_.size() && pending_[next_key_].hold_tick <= tick_) {
    keys_->push(pending_[next_key_].key);  // a key pressed into a full buffer is lost
    ++next_key_;
  }
}

void HeadlessHost::dump() {
  RgbImage image;
  render_screen(*screen_, image);
  if (options_.dump_scaled) {
    RgbImage native = std::move(image);
    scale_nearest(native, options_.record.width, options_.record.height, image);
  }
  char name[64];
  std::snprintf(name, sizeof name, "/%s-%06ld.png", options_.program.c_str(), tick_);
  const std::string path = options_.dump_directory + name;
  if (!write_png(path, image)) std::fprintf(stderr, "%s: cannot write %s\n", options_.program.c_str(), path.c_str());
}

std::unique_ptr<ProgramHost> make_headless_host(const HostOptions& options) {
  return std::make_unique<HeadlessHost>(options);
}

}  // namespace vrk
