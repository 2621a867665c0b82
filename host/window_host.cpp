// The window host: the programs in an SDL2 window, at the VGA's own retrace
// rates, with sharp pixels at the picture's 4:3 shape.
//
// The emulated retrace follows the drift-free schedule of host/real_time.hpp,
// and wait_retrace sleeps until the next pulse instead of spinning. Each
// retrace presents the picture as the program has drawn it by then, with the
// CPU meter's bands (host/cpu_meter.hpp) at level 1. A picture goes to the
// display only when it differs from the last one shown (picture memory,
// palette, mode or the meter's bands): a program waiting for a key costs next
// to nothing. The window and its CRT look are host/window_video.hpp, the keys
// host/window_input.hpp.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "host/cpu_meter.hpp"
#include "host/options.hpp"
#include "host/present.hpp"
#include "host/real_time.hpp"
#include "host/recorder.hpp"
#include "host/screenshot.hpp"
#include "host/window_input.hpp"
#include "host/window_video.hpp"

namespace vrk {

namespace {

using Clock = RetraceSchedule::Clock;

constexpr int kBusyPollsPerFrame = 64;
// Set in the environment, the host reports its retrace counts at the end.
constexpr const char* kRetraceReportVariable = "VRK_RETRACE_REPORT";

// The retraces of the schedule so far at each rate, for the report at the end.
class RetraceCount {
 public:
  // Adds the retraces of `schedule` up to `now` to the count of its rate.
  void add(const RetraceSchedule& schedule, Clock::time_point now) {
    const double seconds = schedule.seconds_since_restart(now);
    const long pulses = schedule.pulse_at(now);
    const int rate = schedule.mode() == 12 ? 1 : 0;
    retraces_[rate] += pulses - counted_pulses_;
    seconds_[rate] += seconds - counted_seconds_;
    counted_pulses_ = pulses;
    counted_seconds_ = seconds;
  }
  // The schedule restarts: its retraces are counted from 0 again.
  void restart() {
    counted_pulses_ = 0;
    counted_seconds_ = 0;
  }
  void report(const std::string& program) const {
    const char* modes[2] = {"modes 0, 13", "mode 12"};
    const double rates[2] = {1 / (kFrameLines70 * kLineSeconds), 1 / (kFrameLines60 * kLineSeconds)};
    for (int rate = 0; rate < 2; ++rate) {
      if (seconds_[rate] <= 0) continue;
      std::fprintf(stderr, "%s: retraces at %.3f Hz (%s): %ld in %.3f s, %.3f a second\n", program.c_str(), rates[rate],
                   modes[rate], retraces_[rate], seconds_[rate], retraces_[rate] / seconds_[rate]);
    }
  }

 private:
  long retraces_[2] = {0, 0};  // at 70 Hz [0] and 60 Hz [1]
  double seconds_[2] = {0, 0};
  long counted_pulses_ = 0;
  double counted_seconds_ = 0;
};

class WindowHost final : public Host {
 public:
  explicit WindowHost(const HostOptions& options) : options_(options), crt_look_(options.crt) {}

  ~WindowHost() override {
    if (std::getenv(kRetraceReportVariable)) {
      if (schedule_running_) retrace_count_.add(schedule_, Clock::now());
      retrace_count_.report(options_.program);
    }
    video_.close();
  }

  void start_recording() { recorder_ = start_recorder(options_.record, options_.program); }

  bool open() { return video_.open(options_.program); }

  void attach(const Screen& screen, KeyQueue& keys) override {
    screen_ = &screen;
    keys_ = &keys;
    restart_schedule();
  }

  void screen_changed() override {
    // A mode set restarts the display's timing, possibly at another rate.
    if (screen_ && screen_->mode != schedule_.mode()) restart_schedule();
  }

  void palette_written(int entry) override {
    if (entry != 0 || !screen_) return;
    cpu_meter_.colour0_written(schedule_.beam_line(Clock::now()), dac_rgb(screen_->dac, 0));
  }

  void wait_retrace() override {
    pump_events();
    // A call during a retrace pulse waits for that pulse to end only.
    const long pulse = schedule_.pulse_to_wait_for(Clock::now());
    // The program draws nothing while it waits, so the picture of that retrace
    // is already final: it is shown now, and the time the display takes comes
    // out of the wait instead of the program's next frame (which the CPU meter
    // would otherwise paint as the program's own).
    if (pulse > presented_pulse_) present(pulse);
    std::this_thread::sleep_until(schedule_.pulse_end(pulse));
    pump_events();
  }

  void poll_keys() override {
    pump_events();
    // A program that never waits still gets its pictures shown at the display's rate.
    long pulse = schedule_.pulse_at(Clock::now());
    // A loop that only polls for a key (thousands of empty polls in one frame)
    // sleeps until the next retrace instead of spinning a core.
    if (keys_->empty() && ++empty_polls_ > kBusyPollsPerFrame && pulse <= presented_pulse_) {
      std::this_thread::sleep_until(schedule_.pulse_start(presented_pulse_ + 1));
      pump_events();
      pulse = presented_pulse_ + 1;
    }
    if (pulse > presented_pulse_) present(pulse);
  }

  void wait_key() override {
    while (keys_->empty()) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(schedule_.period() * 1000))) handle(event);
      pump_events();
      const long pulse = schedule_.pulse_at(Clock::now());
      if (pulse > presented_pulse_) present(pulse);
    }
  }

  int64_t clock_hundredths() override { return wall_clock_hundredths(); }

  // The demo's window closes while the started program shows its own. When
  // this run records, the started program's frames go on in the same video.
  int run_program(const std::string& path) override {
    video_.close();
    HostOptions child = options_;
    child.crt = crt_look_;
    if (recorder_) {
      child.record.pipe = recorder_->pipe_descriptor();
      child.record.start_time = recorder_->time_units();
    }
    return run_child_program(path, child);
  }

 private:
  void restart_schedule() {
    const auto now = Clock::now();
    if (schedule_running_) retrace_count_.add(schedule_, now);
    schedule_running_ = true;
    schedule_.restart(screen_ ? screen_->mode : 13, now);
    retrace_count_.restart();
    presented_pulse_ = 0;
    cpu_meter_.start_frame(screen_ ? dac_rgb(screen_->dac, 0) : 0);
  }

  void pump_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        throw ProgramEnd{0};
      case SDL_TEXTINPUT:
        push_text_keys(event.text.text, *keys_);
        break;
      case SDL_KEYDOWN:
        handle_key(event.key.keysym);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          video_.show(picture_, crt_look_);
        break;
      default:
        break;
    }
  }

  void handle_key(const SDL_Keysym& key) {
    switch (window_command(key)) {
      case WindowCommand::toggle_fullscreen:
        video_.toggle_fullscreen();
        return;
      case WindowCommand::screenshot:
        screenshot();
        return;
      case WindowCommand::toggle_crt_look:
        crt_look_ = !crt_look_;
        video_.show(picture_, crt_look_);
        return;
      case WindowCommand::close:
        throw ProgramEnd{0};
      case WindowCommand::none:
        break;
    }
    const KeyText text = sdl_key_text(key.sym);
    if (!text.empty()) keys_->push(text);
  }

  // A retrace: the picture as it stands goes to the display (when it changed)
  // and to the recording (every retrace of the schedule, repeating the picture
  // still shown for the retraces the program let pass).
  void present(long pulse) {
    const long previous = presented_pulse_;
    presented_pulse_ = pulse;
    empty_polls_ = 0;
    if (!screen_) return;
    const bool sixty_hertz = schedule_.mode() == 12;
    if (recorder_)
      for (long p = previous + 1; p < pulse; ++p) recorder_->retrace(picture_, sixty_hertz);
    const uint32_t colour0 = dac_rgb(screen_->dac, 0);
    if (cpu_meter_.needs_painting() || picture_.pixels.empty() || shown_screen_.differs_from(*screen_)) {
      render_screen(*screen_, picture_);
      cpu_meter_.paint(picture_, screen_->mode, colour0);
      shown_screen_.remember(*screen_);
      video_.upload(picture_, crt_look_);
      video_.show(picture_, crt_look_);
    }
    cpu_meter_.start_frame(colour0);
    if (recorder_) recorder_->retrace(picture_, sixty_hertz);
  }

  // The picture as shown (with the CPU meter's bands).
  void screenshot() {
    if (!screen_) return;
    RgbImage native = picture_;
    if (native.pixels.empty()) render_screen(*screen_, native);
    write_screenshot(native, options_.program);
  }

  HostOptions options_;
  const Screen* screen_ = nullptr;
  KeyQueue* keys_ = nullptr;
  WindowVideo video_;
  bool crt_look_ = false;
  RetraceSchedule schedule_;
  bool schedule_running_ = false;
  RetraceCount retrace_count_;
  long presented_pulse_ = 0;
  int empty_polls_ = 0;
  CpuMeter cpu_meter_;
  RgbImage picture_;
  ShownScreen shown_screen_;
  std::unique_ptr<Recorder> recorder_;
};

}  // namespace

std::unique_ptr<Host> make_window_host(const HostOptions& options) {
  auto host = std::make_unique<WindowHost>(options);
  host->start_recording();
  if (!host->open()) {
    std::fprintf(stderr, "%s: cannot open a window: %s\n", options.program.c_str(), SDL_GetError());
    return nullptr;
  }
  return host;
}

}  // namespace vrk
