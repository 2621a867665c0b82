// The terminal host: the programs in a text terminal, in 24-bit colour where
// the terminal says it takes it (COLORTERM) and in the 256-colour palette
// elsewhere, for machines with no display (a server, an SSH session, a
// container).
//
// The emulated retrace keeps the VGA's schedule (host/real_time.hpp); at most
// every other retrace (35 times a second) the picture is composed into cells
// (host/terminal_compose.hpp) and redrawn, only the cells that changed
// (host/terminal_encode.hpp), the whole frame built first and handed over in
// one write. A terminal that has not yet taken the last frame skips the next
// one, so a slow link costs frames, never the program's pace. Keys come from
// the terminal in raw mode through the key decoder (host/terminal_keys.hpp);
// the terminal itself is taken and put back by host/terminal_session.hpp.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "host/child_program.hpp"
#include "host/options.hpp"
#include "host/present.hpp"
#include "host/real_time.hpp"
#include "host/recorder.hpp"
#include "host/terminal_compose.hpp"
#include "host/terminal_encode.hpp"
#include "host/terminal_keys.hpp"
#include "host/terminal_session.hpp"

namespace vrk {

namespace {

using terminal::Clock;

// Redraws happen at most this often: every other retrace of the 70 Hz modes
// (counted at their nominal rate) and of the 60 Hz mode.
constexpr int kMaxDrawsPerSecond = 35;
constexpr int kBusyPollsPerFrame = 64;
// Status of a program ended by Ctrl+C, as a shell reports a SIGINT.
constexpr int kInterruptedStatus = 130;

class TerminalHost final : public ProgramHost {
 public:
  explicit TerminalHost(const HostOptions& options) : options_(options) {}

  ~TerminalHost() override { terminal::restore_terminal(); }

  // The terminal goes back first, so that what the recording has to say is
  // seen on the screen that stays.
  int finish(int status) override {
    terminal::restore_terminal();
    return finish_recording(recorder_.get(), options_.program, status);
  }

  // With --record, every retrace also goes into the video.
  void start_recording() { recorder_ = start_recorder(options_.record, options_.program); }

  bool open() {
    if (!terminal::take_terminal()) return false;
    measure_terminal();
    return true;
  }

  void attach(const Screen& screen, KeyQueue& keys) override {
    screen_ = &screen;
    keys_ = &keys;
    restart_schedule();
  }

  void screen_changed() override {
    changed_ = true;
    if (screen_ && screen_->mode != schedule_.mode()) restart_schedule();
  }

  void palette_written(int) override { changed_ = true; }

  void wait_retrace() override {
    read_input();
    changed_ = true;
    const long pulse = schedule_.pulse_to_wait_for(Clock::now());
    pause_until(schedule_.pulse_end(pulse));
    reach_pulse(pulse);
    read_input();
  }

  void poll_keys() override {
    read_input();
    changed_ = true;
    long pulse = schedule_.pulse_at(Clock::now());
    // A loop that only polls for a key sleeps until the next retrace instead
    // of spinning a core.
    if (keys_->empty() && ++empty_polls_ > kBusyPollsPerFrame && pulse <= seen_pulse_) {
      pause_until(schedule_.pulse_start(seen_pulse_ + 1));
      read_input();
      pulse = seen_pulse_ + 1;
    }
    if (pulse > seen_pulse_) reach_pulse(pulse);
  }

  // Nothing changes the picture while the program waits, so the host sleeps
  // until a key, a resize or the Escape timeout, after showing the picture once.
  void wait_key() override {
    changed_ = true;
    read_input();
    while (keys_->empty()) {
      const auto now = Clock::now();
      const long pulse = schedule_.pulse_at(now);
      if (pulse > seen_pulse_) reach_pulse(pulse);
      auto wake_at = decoder_.deadline();
      if (changed_ || terminal::resized()) wake_at = std::min(wake_at, schedule_.pulse_start(seen_pulse_ + 1));
      int timeout = -1;
      if (wake_at != Clock::time_point::max()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake_at - Clock::now()).count();
        timeout = static_cast<int>(std::clamp<long long>(wait, 0, 1000));
      }
      pollfd sources[3] = {{terminal::input_descriptor(), POLLIN, 0},
                           {terminal::wake_descriptor(), POLLIN, 0},
                           {terminal::frame_descriptor(), POLLOUT, 0}};
      ::poll(sources, send_frame() ? 2 : 3, timeout);
      read_input();
    }
  }

  int64_t clock_hundredths() override { return wall_clock_hundredths(); }

  // The started program takes the terminal over; this one gets it back after,
  // unless a signal that ends it came meanwhile: then the terminal stays as
  // the started program left it, put back.
  int run_program(const std::string& path) override {
    HostOptions child = options_;
    child.terminal = true;
    if (recorder_) {
      child.record.pipe = recorder_->pipe_descriptor();
      child.record.start_time = recorder_->time_units();
    }
    terminal::restore_terminal();
    const ChildEnd end = run_child_program(path, child_arguments(child), child.record.pipe);
    if (end.signal) throw ProgramEnd{128 + end.signal};
    if (end.status == kInterruptedStatus) throw ProgramEnd{kInterruptedStatus};
    take_terminal_back();
    return end.status;
  }

 private:
  void restart_schedule() {
    schedule_.restart(screen_ ? screen_->mode : ScreenMode::graphics_320x200, Clock::now());
    seen_pulse_ = 0;
    drawn_pulse_ = -1000;
    changed_ = true;
  }

  void take_terminal_back() {
    unsent_.clear();
    unsent_from_ = 0;
    terminal::retake_terminal();
    measure_terminal();
  }

  void measure_terminal() {
    const terminal::TerminalSize size = terminal::measure_terminal();
    columns_ = size.columns;
    rows_ = size.rows;
    cell_aspect_ = size.cell_aspect;
    full_redraw_ = true;
    changed_ = true;
  }

  void read_input() {
    if (terminal::continued_after_stop()) take_terminal_back();
    char buffer[256];
    long count;
    while ((count = terminal::read_waiting_input(buffer, sizeof buffer)) > 0)
      decoder_.feed(std::string_view(buffer, static_cast<size_t>(count)), Clock::now());
    terminal::clear_wake_ups();
    decoder_.settle(Clock::now());
    for (KeyText& key : decoder_.take_keys()) keys_->push(key);  // a full buffer loses the key, as on the PC
    if (decoder_.interrupted()) throw ProgramEnd{kInterruptedStatus};
    if (terminal::resized()) {
      terminal::clear_resized();
      measure_terminal();
    }
  }

  // The schedule has reached `pulse`: the picture is drawn if the last drawing
  // is old enough. A recording gets every retrace, repeating the picture for
  // the retraces the program let pass.
  void reach_pulse(long pulse) {
    if (recorder_) {
      const bool sixty_hertz = schedule_.mode() == ScreenMode::graphics_640x480;
      if (!recorded_.pixels.empty())
        for (long p = seen_pulse_ + 1; p < pulse; ++p) recorder_->retrace(recorded_, sixty_hertz);
      render_screen(*screen_, recorded_);
      recorder_->retrace(recorded_, sixty_hertz);
    }
    seen_pulse_ = pulse;
    empty_polls_ = 0;
    const double rate = schedule_.mode() == ScreenMode::graphics_640x480 ? kRetraceHz60 : kRetraceHz70;
    const long pulses_between_draws = static_cast<long>((rate + kMaxDrawsPerSecond - 1) / kMaxDrawsPerSecond);
    if (pulse - drawn_pulse_ < pulses_between_draws) return;
    if (changed_ || full_redraw_) draw();
    drawn_pulse_ = pulse;
    if (report_) report();
  }

  // Composes and sends a frame, unless the terminal has not yet taken the
  // last one: that frame is dropped, and the next one shows the picture.
  void draw() {
    if (!send_frame()) {
      ++frames_dropped_;
      return;
    }
    changed_ = false;
    composer_.compose(*screen_, columns_, rows_, cell_aspect_, next_);
    if (colours_ == terminal::Colours::palette256) terminal::reduce_to_palette256(next_);
    if (shown_.columns != next_.columns || shown_.rows != next_.rows) {
      shown_.reset(next_.columns, next_.rows);
      full_redraw_ = true;
    }
    output_.clear();
    terminal::encode_changes(shown_, next_, full_redraw_, output_, colours_);
    full_redraw_ = false;
    std::swap(shown_, next_);
    if (output_.empty()) return;
    ++frames_sent_;
    std::swap(output_, unsent_);
    unsent_from_ = 0;
    send_frame();
  }

  // Sleeps until `deadline`, meanwhile handing the terminal the rest of the
  // frame as fast as it takes it.
  void pause_until(Clock::time_point deadline) {
    while (!send_frame()) {
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return;
      const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      const timespec wait{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
      pollfd writable{terminal::frame_descriptor(), POLLOUT, 0};
      ::ppoll(&writable, 1, &wait, nullptr);
    }
    std::this_thread::sleep_until(deadline);
  }

  // Writes what the terminal takes of the frame in progress; true when all of
  // it has gone.
  bool send_frame() {
    while (unsent_from_ < unsent_.size()) {
      const ssize_t n =
          ::write(terminal::frame_descriptor(), unsent_.data() + unsent_from_, unsent_.size() - unsent_from_);
      if (n > 0) {
        unsent_from_ += static_cast<size_t>(n);
        bytes_sent_ += n;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        break;
      } else {
        unsent_from_ = unsent_.size();  // the terminal is gone; nothing more to send
      }
    }
    const bool cut = unsent_from_ < unsent_.size();
    terminal::set_frame_cut(cut);
    return !cut;
  }

  // With VRK_TERMINAL_REPORT set, one line a second on stderr: the frames
  // sent to the terminal and dropped while it was busy, and the bytes sent.
  void report() {
    const auto now = Clock::now();
    if (now - last_report_ < std::chrono::seconds(1)) return;
    last_report_ = now;
    std::fprintf(stderr, "%s: terminal: %.3f s, %ld frames sent, %ld dropped, %lld bytes\n", options_.program.c_str(),
                 std::chrono::duration<double>(now.time_since_epoch()).count(), frames_sent_, frames_dropped_,
                 bytes_sent_);
    std::fflush(stderr);
  }

  HostOptions options_;
  terminal::Colours colours_ = terminal::has_24_bit_colour() ? terminal::Colours::rgb24 : terminal::Colours::palette256;
  bool report_ = std::getenv("VRK_TERMINAL_REPORT") != nullptr;
  Clock::time_point last_report_{};
  long frames_sent_ = 0;
  long frames_dropped_ = 0;
  long long bytes_sent_ = 0;
  const Screen* screen_ = nullptr;
  KeyQueue* keys_ = nullptr;
  RetraceSchedule schedule_;
  long seen_pulse_ = 0;
  long drawn_pulse_ = -1000;
  int empty_polls_ = 0;
  bool changed_ = true;  // the program may have changed the picture since the last drawing
  bool full_redraw_ = true;
  int columns_ = 80;
  int rows_ = 24;
  double cell_aspect_ = 2.0;
  terminal::KeyDecoder decoder_;
  terminal::Composer composer_;
  terminal::Grid shown_;
  terminal::Grid next_;
  std::string output_;
  std::string unsent_;  // the frame being sent, from unsent_from_ on
  size_t unsent_from_ = 0;
  std::unique_ptr<Recorder> recorder_;
  RgbImage recorded_;
};

}  // namespace

std::unique_ptr<ProgramHost> make_terminal_host(const HostOptions& options, std::string& reason) {
  reason = terminal::unusable_terminal_reason();
  if (!reason.empty()) return nullptr;
  auto host = std::make_unique<TerminalHost>(options);
  host->start_recording();  // before the terminal is taken, so that its complaints show plainly
  if (!host->open()) {
    reason = "the terminal cannot be put in raw mode";
    return nullptr;
  }
  return host;
}

}  // namespace vrk
