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
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "host/child_program.hpp"
#include "host/cpu_meter.hpp"
#include "host/options.hpp"
#include "host/present.hpp"
#include "host/real_time.hpp"
#include "host/recorder.hpp"
#include "host/screenshot.hpp"
#include "host/window_input.hpp"
#include "host/window_video.hpp"

// In the sanitizer build: memory that the desktop's libraries under SDL keep
// until the process ends (the D-Bus connection SDL opens while it looks for a
// display, the X and Wayland clients) is theirs, not a leak of this program.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libX11.so\nleak:libwayland-client.so\nleak:libSDL2-2.0.so\n";
}
#endif

namespace vrk {

namespace {

using Clock = RetraceSchedule::Clock;

constexpr int kBusyPollsPerFrame = 64;
constexpr auto kTitleMessageTime = std::chrono::seconds(4);
// A key wait wakes at least this often without events (SDL's signal handlers
// turn Ctrl+C and SIGTERM into an event, which is then taken at once).
constexpr auto kLongestEventWait = std::chrono::milliseconds(250);
// Set in the environment, the host reports its retrace counts at the end.
constexpr const char* kRetraceReportVariable = "VRK_RETRACE_REPORT";

// The retraces of the schedule so far at each rate, for the report at the end.
class RetraceCount {
 public:
  // Adds the retraces of `schedule` up to `now` to the count of its rate.
  void add(const RetraceSchedule& schedule, Clock::time_point now) {
    const double seconds = schedule.seconds_since_restart(now);
    const long pulses = schedule.pulse_at(now);
    const int rate = schedule.mode() == ScreenMode::graphics_640x480 ? 1 : 0;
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

class WindowHost final : public ProgramHost {
 public:
  explicit WindowHost(const HostOptions& options) : options_(options), crt_look_(options.crt) {}

  ~WindowHost() override {
    if (std::getenv(kRetraceReportVariable)) {
      if (schedule_running_) retrace_count_.add(schedule_, Clock::now());
      retrace_count_.report(options_.program);
    }
    video_.close();
  }

  // The window closes first: a failed recording's reason is then the last
  // thing on the terminal.
  int finish(int status) override {
    video_.close();
    return finish_recording(recorder_.get(), options_.program, status);
  }

  void start_recording() { recorder_ = start_recorder(options_.record, options_.program); }

  bool open() { return video_.open(options_.program, options_.full_screen); }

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

  // Nothing the program shows can change while it waits for a key: the
  // picture goes to the display at the next retrace, and then the host sleeps
  // until an event comes. A recording still gets every retrace, and a message
  // in the title goes when its time is up.
  void wait_key() override {
    bool shown = false;
    while (keys_->empty()) {
      const long pulse = schedule_.pulse_at(Clock::now());
      if (pulse > presented_pulse_ && (!shown || recorder_)) {
        present(pulse);
        shown = true;
      }
      auto wake_at = Clock::now() + kLongestEventWait;
      if (!shown || recorder_) wake_at = std::min(wake_at, schedule_.pulse_start(presented_pulse_ + 1));
      if (title_message_until_) wake_at = std::min(wake_at, *title_message_until_);
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake_at - Clock::now()).count();
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<long long>(wait, 1)))) handle(event);
      pump_events();
    }
    const long pulse = schedule_.pulse_at(Clock::now());
    if (pulse > presented_pulse_) present(pulse);
  }

  int64_t clock_hundredths() override { return wall_clock_hundredths(); }

  // The demo's window closes while the started program shows its own, full
  // screen when this one was. When this run records, the started program's
  // frames go on in the same video. A signal that ends this program reaches
  // the started one too; both end with the status a closed window gives.
  int run_program(const std::string& path) override {
    const bool full_screen = video_.full_screen();
    video_.close();
    HostOptions child = options_;
    child.crt = crt_look_;
    child.full_screen = full_screen;
    if (recorder_) {
      child.record.pipe = recorder_->pipe_descriptor();
      child.record.start_time = recorder_->time_units();
    }
    const ChildEnd end = run_child_program(path, child_arguments(child), child.record.pipe);
    if (end.signal) throw ProgramEnd{end.signal == SIGINT || end.signal == SIGTERM ? 0 : 128 + end.signal};
    return end.status;
  }

 private:
  void restart_schedule() {
    const auto now = Clock::now();
    if (schedule_running_) retrace_count_.add(schedule_, now);
    schedule_running_ = true;
    schedule_.restart(screen_ ? screen_->mode : ScreenMode::graphics_320x200, now);
    retrace_count_.restart();
    presented_pulse_ = 0;
    cpu_meter_.start_frame(screen_ ? dac_rgb(screen_->dac, 0) : 0);
  }

  void pump_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    if (title_message_until_ && Clock::now() >= *title_message_until_) {
      title_message_until_.reset();
      video_.set_title(options_.program);
    }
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
    const bool sixty_hertz = schedule_.mode() == ScreenMode::graphics_640x480;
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
    const std::string failure = write_screenshot(native, options_.program);
    if (failure.empty()) return;
    // Seen where the person looking at the window looks, for a few seconds.
    video_.set_title(options_.program + ": screenshot failed: " + failure);
    title_message_until_ = Clock::now() + kTitleMessageTime;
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
  std::optional<Clock::time_point> title_message_until_;  // when the title shows a message, until when
};

}  // namespace

// The recording starts once the window is open: a run that goes to the
// terminal instead starts its own.
std::unique_ptr<ProgramHost> make_window_host(const HostOptions& options, std::string& reason) {
  auto host = std::make_unique<WindowHost>(options);
  if (!host->open()) {
    reason = SDL_GetError();
    return nullptr;
  }
  host->start_recording();
  return host;
}

}  // namespace vrk
