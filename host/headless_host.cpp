// The headless host: no window and no sleeping. Its clock is virtual and counts
// ticks (vertical retraces) from 0, so a run replayed from a key script does
// exactly the same thing every time. It writes the optional trace (one line per
// retrace wait) and PNG dumps at chosen ticks, and records a video when asked.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "host/options.hpp"
#include "host/present.hpp"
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

class HeadlessHost final : public Host {
 public:
  explicit HeadlessHost(const HostOptions& options) : options_(options), pending_(options.keys) {
    tick_ = options.resume_tick;
    ticks70_ = options.resume_ticks70;
    ticks60_ = options.resume_ticks60;
    if (!options.trace_path.empty()) {
      trace_.reset(std::fopen(options.trace_path.c_str(), options.resumed ? "a" : "w"));
      if (!trace_)
        std::fprintf(stderr, "%s: cannot write the trace %s\n", options.program.c_str(), options.trace_path.c_str());
    }
    if (const char* cpu_log = std::getenv(kCpuLogVariable))
      cpu_log_.reset(std::fopen(cpu_log, options.resumed ? "a" : "w"));
    recorder_ = start_recorder(options.record, options.program);
    show_progress_ = recorder_ && isatty(2);
    started_ = std::chrono::steady_clock::now();
  }

  ~HeadlessHost() override {
    if (show_progress_ && progress_shown_) std::fputc('\n', stderr);
  }

  void attach(const Screen& screen, KeyQueue& keys) override {
    screen_ = &screen;
    keys_ = &keys;
  }

  void wait_retrace() override {
    advance_one_tick();
    if (trace_) {
      std::fprintf(trace_.get(), "%ld %d %d %08" PRIx32 " %08" PRIx32 "\n", tick_, screen_->mode,
                   screen_->max_scan_line, picture_crc(*screen_), palette_crc(*screen_));
    }
    waited_ = true;
    after_tick();
  }

  // A poll that finds no key while the program has not waited since the last
  // poll lets one tick pass: a busy poll loop takes time, as on the PC.
  void poll_keys() override {
    enqueue_due_keys();
    if (keys_->empty() && !waited_) {
      advance_one_tick();
      after_tick();
    }
    waited_ = false;
  }

  // Nobody is at the keyboard: time jumps to the moment the next scripted key
  // is pressed. With the script used up the run cannot go on.
  void wait_key() override {
    waited_ = false;
    enqueue_due_keys();
    while (keys_->empty()) {
      if (next_key_ >= pending_.size()) {
        if (trace_) std::fflush(trace_.get());
        std::fprintf(stderr, "keys exhausted at tick %ld\n", tick_);
        throw ProgramEnd{3};
      }
      while (next_key_ < pending_.size() && tick_ < pending_[next_key_].hold_tick) {
        advance_one_tick();
        after_tick();
      }
      enqueue_due_keys();
    }
  }

  int64_t clock_hundredths() override {
    // Elapsed time is ticks70/70 + ticks60/60 seconds = (6 ticks70 + 7 ticks60) / 420.
    return options_.clock_start + (600LL * ticks70_ + 700LL * ticks60_) / 420;
  }

  int run_program(const std::string& path) override {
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

    const int code = run_child_program(path, child);
    // The child used up the clock and the script; this run ends with its result.
    if (code != 0) throw ProgramEnd{code};
    return code;
  }

 private:
  void advance_one_tick() {
    ++tick_;
    if (screen_->mode == 12)
      ++ticks60_;
    else
      ++ticks70_;
    if (recorder_) record_tick();
    if (cpu_log_) std::fprintf(cpu_log_.get(), "%ld %.6f\n", tick_, process_cpu_seconds());
  }

  // The picture as drawn by this retrace becomes the video's frames for it.
  void record_tick() {
    render_screen(*screen_, picture_);
    recorder_->retrace(picture_, screen_->mode == 12);
    if (show_progress_ && tick_ % 35 == 0) show_progress();
  }

  // One line on the terminal, rewritten in place: where the run is and how
  // much faster than the PC it goes.
  void show_progress() {
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    if (wall < next_progress_) return;
    next_progress_ = wall + 0.25;
    const double emulated = (ticks70_ - options_.resume_ticks70) / 70.0 + (ticks60_ - options_.resume_ticks60) / 60.0;
    std::fprintf(stderr, "\r%s: tick %ld, mode %d, %.1f s of the show, %.1fx real time   ", options_.program.c_str(),
                 tick_, screen_->mode, ticks70_ / 70.0 + ticks60_ / 60.0, wall > 0 ? emulated / wall : 0.0);
    progress_shown_ = true;
  }

  void after_tick() {
    enqueue_due_keys();
    if (std::find(options_.dump_ticks.begin(), options_.dump_ticks.end(), tick_) != options_.dump_ticks.end()) dump();
    if (options_.tick_limit >= 0 && tick_ >= options_.tick_limit) {
      if (trace_) std::fflush(trace_.get());
      throw ProgramEnd{0};
    }
  }

  void enqueue_due_keys() {
    while (next_key_ < pending_.size() && pending_[next_key_].hold_tick <= tick_) {
      keys_->push(pending_[next_key_].key);  // a key pressed into a full buffer is lost
      ++next_key_;
    }
  }

  void dump() {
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

  HostOptions options_;
  const Screen* screen_ = nullptr;
  KeyQueue* keys_ = nullptr;
  std::vector<ScriptKey> pending_;
  size_t next_key_ = 0;
  long tick_ = 0;
  long ticks70_ = 0;
  long ticks60_ = 0;
  bool waited_ = false;
  std::unique_ptr<FILE, int (*)(FILE*)> trace_{nullptr, std::fclose};
  std::unique_ptr<FILE, int (*)(FILE*)> cpu_log_{nullptr, std::fclose};
  std::unique_ptr<Recorder> recorder_;
  RgbImage picture_;
  bool show_progress_ = false;
  bool progress_shown_ = false;
  double next_progress_ = 0;  // wall seconds since the start at which the line is next rewritten
  std::chrono::steady_clock::time_point started_;
};

}  // namespace

std::unique_ptr<Host> make_headless_host(const HostOptions& options) { return std::make_unique<HeadlessHost>(options); }

}  // namespace vrk
