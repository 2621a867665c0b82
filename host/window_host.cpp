// The window host: the programs in an SDL2 window, at the VGA's own retrace
// rates, with sharp pixels at the picture's 4:3 shape.
//
// The emulated retrace follows a drift-free schedule computed from the moment
// the mode was set, and wait_retrace sleeps until the next pulse instead of
// spinning. Each retrace presents the picture as the program has drawn it by
// then. At level 1 the CPU meter works as on the PC: every write of palette
// entry 0 is stamped with the beam line of that moment, and each line is painted
// with the entry-0 colour that was in force when the beam drew it.
//
// A picture goes to the display only when it differs from the last one shown
// (picture memory, palette, mode or the CPU meter's bands): a program waiting
// for a key costs next to nothing. The optional CRT look (scan lines and a
// slight glow) is drawn by the renderer over the sharp picture.
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <numbers>
#include <thread>
#include <vector>

#include "host/options.hpp"
#include "host/present.hpp"
#include "host/recorder.hpp"

namespace vrk {

namespace {

using Clock = std::chrono::steady_clock;

// VGA timing: the 25.175 MHz dot clock over 800 dots a line; 449 lines a frame
// in the 70 Hz modes (0 and 13) and 525 in the 60 Hz mode (12). The retrace
// pulse lasts about two lines.
constexpr double kDotClockHz = 25.175e6;
constexpr double kDotsPerLine = 800.0;
constexpr double kLineSeconds = kDotsPerLine / kDotClockHz;
constexpr int kLines70 = 449;
constexpr int kLines60 = 525;
constexpr double kRetracePulseSeconds = 2 * kLineSeconds;
// Lines from the end of the retrace pulse to the first shown line.
constexpr int kLinesAfterPulse70 = kLines70 - 414;
constexpr int kLinesAfterPulse60 = kLines60 - 492;

constexpr int kBusyPollsPerFrame = 64;
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
// An integer multiple of the picture is used when it keeps at least this share
// of the window's 4:3 area's width; below it nearest neighbour fills the area.
constexpr double kIntegerScaleMinimumShare = 0.85;
// The CRT look: scan lines darken the gap between picture rows to this share
// of the light, and a blurred copy of the picture adds this much glow (of 255).
constexpr double kScanLineGapLight = 0.7;
constexpr int kGlowAlpha = 48;
// Set in the environment, the host reports its retrace counts at the end.
constexpr const char* kRetraceReportVariable = "VRK_RETRACE_REPORT";

KeyText extended_key(int scan_code) { return KeyText{'\0', static_cast<char>(scan_code)}; }

class WindowHost final : public Host {
 public:
  explicit WindowHost(const HostOptions& options) : options_(options), crt_(options.crt) {}

  ~WindowHost() override {
    report_retraces();
    close_window();
  }

  void start_recording() { recorder_ = start_recorder(options_.record, options_.program); }

  bool open() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");  // Ctrl+C in the terminal arrives as SDL_QUIT
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    window_ = SDL_CreateWindow(options_.program.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWidth,
                               kDefaultHeight, SDL_WINDOW_RESIZABLE);
    if (!window_) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_StartTextInput();
    return true;
  }

  void attach(const Screen& screen, KeyQueue& keys) override {
    screen_ = &screen;
    keys_ = &keys;
    anchor_schedule();
  }

  void screen_changed() override {
    // A mode set restarts the display's timing, possibly at another rate.
    if (screen_ && screen_->mode != scheduled_mode_) anchor_schedule();
  }

  void palette_written(int entry) override {
    if (entry != 0 || !screen_) return;
    colour0_changes_.push_back({beam_line(Clock::now()), colour0()});
  }

  void wait_retrace() override {
    pump_events();
    const auto now = Clock::now();
    // A call during a retrace pulse waits for that pulse to end only.
    const double since = seconds_since_anchor(now);
    long pulse = static_cast<long>(std::floor(since / period_));
    if (since - pulse * period_ > kRetracePulseSeconds) ++pulse;
    const auto pulse_end = anchor_ + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(pulse * period_ + kRetracePulseSeconds));
    // The program draws nothing while it waits, so the picture of that retrace
    // is already final: it is shown now, and the time the display takes comes
    // out of the wait instead of the program's next frame (which the CPU meter
    // would otherwise paint as the program's own).
    if (pulse > presented_pulse_) present(pulse);
    std::this_thread::sleep_until(pulse_end);
    pump_events();
  }

  void poll_keys() override {
    pump_events();
    // A program that never waits still gets its pictures shown at the display's rate.
    long pulse = static_cast<long>(std::floor(seconds_since_anchor(Clock::now()) / period_));
    // A loop that only polls for a key (thousands of empty polls in one frame)
    // sleeps until the next retrace instead of spinning a core.
    if (keys_->empty() && ++empty_polls_ > kBusyPollsPerFrame && pulse <= presented_pulse_) {
      std::this_thread::sleep_until(pulse_start(presented_pulse_ + 1));
      pump_events();
      pulse = presented_pulse_ + 1;
    }
    if (pulse > presented_pulse_) present(pulse);
  }

  void wait_key() override {
    while (keys_->empty()) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(period_ * 1000))) handle(event);
      pump_events();
      const long pulse = static_cast<long>(std::floor(seconds_since_anchor(Clock::now()) / period_));
      if (pulse > presented_pulse_) present(pulse);
    }
  }

  int64_t clock_hundredths() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 100 + now.tv_nsec / 10000000;
  }

  // The demo's window closes while the started program shows its own. When
  // this run records, the started program's frames go on in the same video.
  int run_program(const std::string& path) override {
    close_window();
    HostOptions child = options_;
    child.crt = crt_;
    if (recorder_) {
      child.record.pipe = recorder_->pipe_descriptor();
      child.record.start_time = recorder_->time_units();
    }
    return run_child_program(path, child);
  }

 private:
  void close_window() {
    if (glow_texture_) SDL_DestroyTexture(glow_texture_);
    if (scan_line_texture_) SDL_DestroyTexture(scan_line_texture_);
    glow_texture_ = nullptr;
    scan_line_texture_ = nullptr;
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void anchor_schedule() {
    count_retraces();
    schedule_running_ = true;
    scheduled_mode_ = screen_ ? screen_->mode : 13;
    const int lines = scheduled_mode_ == 12 ? kLines60 : kLines70;
    period_ = lines * kLineSeconds;
    anchor_ = Clock::now();
    presented_pulse_ = 0;
    counted_pulse_ = 0;
    counted_seconds_ = 0;
    colour0_changes_.clear();
    colour0_at_retrace_ = screen_ ? colour0() : 0;
  }

  // Adds the retraces of the schedule so far to the counts of its rate.
  void count_retraces() {
    if (!schedule_running_) return;
    const double seconds = seconds_since_anchor(Clock::now());
    const long pulses = static_cast<long>(std::floor(seconds / period_));
    const int rate = scheduled_mode_ == 12 ? 1 : 0;
    retraces_[rate] += pulses - counted_pulse_;
    retrace_seconds_[rate] += seconds - counted_seconds_;
    counted_pulse_ = pulses;
    counted_seconds_ = seconds;
  }

  void report_retraces() {
    if (!std::getenv(kRetraceReportVariable)) return;
    count_retraces();
    const char* names[2] = {"70.086 Hz (modes 0, 13)", "59.940 Hz (mode 12)"};
    for (int rate = 0; rate < 2; ++rate) {
      if (retrace_seconds_[rate] <= 0) continue;
      std::fprintf(stderr, "%s: retraces at %s: %ld in %.3f s, %.3f a second\n", options_.program.c_str(), names[rate],
                   retraces_[rate], retrace_seconds_[rate], retraces_[rate] / retrace_seconds_[rate]);
    }
  }

  Clock::time_point pulse_start(long pulse) const {
    return anchor_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pulse * period_));
  }

  double seconds_since_anchor(Clock::time_point t) const { return std::chrono::duration<double>(t - anchor_).count(); }

  // The beam line (0 = first shown line) at time t, within the current frame.
  double beam_line(Clock::time_point t) const {
    const double since = seconds_since_anchor(t);
    const double in_frame = since - std::floor(since / period_) * period_ - kRetracePulseSeconds;
    const int after_pulse = scheduled_mode_ == 12 ? kLinesAfterPulse60 : kLinesAfterPulse70;
    return in_frame / kLineSeconds - after_pulse;
  }

  uint32_t colour0() const {
    return (uint32_t{dac_to_8bit(screen_->dac[0])} << 16) | (uint32_t{dac_to_8bit(screen_->dac[1])} << 8) |
           dac_to_8bit(screen_->dac[2]);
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
        for (const char* c = event.text.text; *c; ++c) {
          if (*c >= 32 && *c < 127) keys_->push(KeyText(1, *c));
        }
        break;
      case SDL_KEYDOWN:
        handle_key(event.key.keysym);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          show_picture();
        break;
      default:
        break;
    }
  }

  void handle_key(const SDL_Keysym& key) {
    const bool alt = key.mod & KMOD_ALT;
    if (key.sym == SDLK_F11 || (alt && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER))) {
      fullscreen_ = !fullscreen_;
      SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      return;
    }
    if (key.sym == SDLK_F12) {
      screenshot();
      return;
    }
    if (key.sym == SDLK_F9) {
      crt_ = !crt_;
      show_picture();
      return;
    }
    if ((key.mod & KMOD_CTRL) && key.sym == SDLK_c) throw ProgramEnd{0};
    switch (key.sym) {
      case SDLK_ESCAPE:
        keys_->push("\x1b");
        break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        keys_->push("\r");
        break;
      case SDLK_BACKSPACE:
        keys_->push("\b");
        break;
      case SDLK_TAB:
        keys_->push("\t");
        break;
      case SDLK_UP:
        keys_->push(extended_key(72));
        break;
      case SDLK_DOWN:
        keys_->push(extended_key(80));
        break;
      case SDLK_LEFT:
        keys_->push(extended_key(75));
        break;
      case SDLK_RIGHT:
        keys_->push(extended_key(77));
        break;
      case SDLK_HOME:
        keys_->push(extended_key(71));
        break;
      case SDLK_END:
        keys_->push(extended_key(79));
        break;
      case SDLK_PAGEUP:
        keys_->push(extended_key(73));
        break;
      case SDLK_PAGEDOWN:
        keys_->push(extended_key(81));
        break;
      case SDLK_INSERT:
        keys_->push(extended_key(82));
        break;
      case SDLK_DELETE:
        keys_->push(extended_key(83));
        break;
      default:
        if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) keys_->push(extended_key(59 + (key.sym - SDLK_F1)));
        break;
    }
  }

  // The emulated picture memory of the current mode.
  std::pair<const uint8_t*, size_t> picture_memory() const {
    if (screen_->mode == 13) return {screen_->frame_buffer, 64000};
    if (screen_->mode == 12) return {screen_->pixels_640x480, 640 * 480};
    return {reinterpret_cast<const uint8_t*>(screen_->text_cells), kTextColumns * kTextRows * sizeof(uint16_t)};
  }

  // Whether the screen differs from what the last shown picture was made of.
  bool screen_differs_from_shown() const {
    const auto [memory, size] = picture_memory();
    return shown_mode_ != screen_->mode || shown_scan_line_ != screen_->max_scan_line || shown_memory_.size() != size ||
           std::memcmp(shown_memory_.data(), memory, size) != 0 ||
           std::memcmp(shown_dac_.data(), screen_->dac, shown_dac_.size()) != 0;
  }

  void remember_shown_screen() {
    const auto [memory, size] = picture_memory();
    shown_mode_ = screen_->mode;
    shown_scan_line_ = screen_->max_scan_line;
    shown_memory_.assign(memory, memory + size);
    std::memcpy(shown_dac_.data(), screen_->dac, shown_dac_.size());
  }

  // A retrace: the picture as it stands goes to the display (when it changed)
  // and to the recording (every retrace of the schedule, repeating the picture
  // still shown for the retraces the program let pass).
  void present(long pulse) {
    const long previous = presented_pulse_;
    presented_pulse_ = pulse;
    empty_polls_ = 0;
    if (!screen_) return;
    const bool sixty_hertz = scheduled_mode_ == 12;
    if (recorder_)
      for (long p = previous + 1; p < pulse; ++p) recorder_->retrace(picture_, sixty_hertz);
    const bool metered = !colour0_changes_.empty() || meter_shown_;
    if (metered || picture_.pixels.empty() || screen_differs_from_shown()) {
      render_screen(*screen_, picture_);
      meter_shown_ = screen_->mode == 13 && paint_cpu_meter(picture_, colour0_changes_, colour0_at_retrace_, colour0());
      remember_shown_screen();
      upload_picture();
      show_picture();
    }
    colour0_changes_.clear();
    colour0_at_retrace_ = colour0();
    if (recorder_) recorder_->retrace(picture_, sixty_hertz);
  }

  void upload_picture() {
    if (!renderer_) return;
    if (!texture_ || texture_width_ != picture_.width || texture_height_ != picture_.height) {
      if (texture_) SDL_DestroyTexture(texture_);
      if (glow_texture_) SDL_DestroyTexture(glow_texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, picture_.width,
                                   picture_.height);
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
      glow_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, picture_.width,
                                        picture_.height);
      SDL_SetTextureScaleMode(glow_texture_, SDL_ScaleModeLinear);
      SDL_SetTextureBlendMode(glow_texture_, SDL_BLENDMODE_ADD);
      SDL_SetTextureAlphaMod(glow_texture_, kGlowAlpha);
      texture_width_ = picture_.width;
      texture_height_ = picture_.height;
    }
    SDL_UpdateTexture(texture_, nullptr, picture_.pixels.data(), picture_.width * 4);
    if (crt_) SDL_UpdateTexture(glow_texture_, nullptr, picture_.pixels.data(), picture_.width * 4);
    glow_current_ = crt_;
  }

  // Draws the last uploaded picture into the window and shows it.
  void show_picture() {
    if (!renderer_ || !texture_) return;
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const SDL_Rect target = picture_area(width, height);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    if (crt_) draw_crt_look(target);
    SDL_RenderPresent(renderer_);
  }

  // Scan lines: each picture row is brightest along its middle and darkest at
  // its edges, a cosine across the row at the window's resolution. Glow: a
  // smoothly scaled copy of the picture added faintly, so bright areas bleed
  // a little into their neighbours.
  void draw_crt_look(const SDL_Rect& target) {
    if (!glow_current_) {
      SDL_UpdateTexture(glow_texture_, nullptr, picture_.pixels.data(), picture_.width * 4);
      glow_current_ = true;
    }
    SDL_RenderCopy(renderer_, glow_texture_, nullptr, &target);
    if (!scan_line_texture_ || scan_line_height_ != target.h || scan_line_rows_ != picture_.height) {
      if (scan_line_texture_) SDL_DestroyTexture(scan_line_texture_);
      scan_line_texture_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, 4, std::max(target.h, 1));
      SDL_SetTextureScaleMode(scan_line_texture_, SDL_ScaleModeNearest);
      SDL_SetTextureBlendMode(scan_line_texture_, SDL_BLENDMODE_MOD);
      std::vector<uint32_t> mask(static_cast<size_t>(4 * std::max(target.h, 1)));
      for (int y = 0; y < target.h; ++y) {
        const double phase = (y + 0.5) * picture_.height / target.h;
        const double light =
            kScanLineGapLight + (1 - kScanLineGapLight) * (0.5 + 0.5 * std::cos(2 * std::numbers::pi * phase));
        const uint32_t level = static_cast<uint32_t>(std::lround(255 * light));
        for (int x = 0; x < 4; ++x) mask[static_cast<size_t>(y * 4 + x)] = level << 16 | level << 8 | level;
      }
      SDL_UpdateTexture(scan_line_texture_, nullptr, mask.data(), 16);
      scan_line_height_ = target.h;
      scan_line_rows_ = picture_.height;
    }
    SDL_RenderCopy(renderer_, scan_line_texture_, nullptr, &target);
  }

  // The largest 4:3 area of the window. Where a whole multiple of the picture
  // (steps of 1600x1200 for 320x200, whose pixels are 1.2 times as tall as
  // wide; 640x480 for the other screens) keeps most of that area, the picture
  // takes it; otherwise nearest neighbour fills the 4:3 area.
  SDL_Rect picture_area(int width, int height) const {
    int w = std::min(width, height * 4 / 3);
    int h = w * 3 / 4;
    const int step_w = picture_.width == 320 ? 1600 : 640;
    const int step_h = picture_.width == 320 ? 1200 : 480;
    const int k = std::min(w / step_w, h / step_h);
    if (k >= 1 && k * step_w >= kIntegerScaleMinimumShare * w) {
      w = k * step_w;
      h = k * step_h;
    }
    return SDL_Rect{(width - w) / 2, (height - h) / 2, w, h};
  }

  // The picture as shown (with the CPU meter's bands) at 4:3, 1440x1080.
  void screenshot() {
    if (!screen_) return;
    RgbImage native = picture_;
    if (native.pixels.empty()) render_screen(*screen_, native);
    RgbImage scaled;
    scale_nearest(native, 1440, 1080, scaled);
    for (int n = 1; n < 100000; ++n) {
      char name[64];
      std::snprintf(name, sizeof name, "%s-screenshot-%04d.png", options_.program.c_str(), n);
      if (std::filesystem::exists(name)) continue;
      if (write_png(name, scaled)) std::fprintf(stderr, "%s: screenshot %s\n", options_.program.c_str(), name);
      return;
    }
  }

  HostOptions options_;
  const Screen* screen_ = nullptr;
  KeyQueue* keys_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* glow_texture_ = nullptr;
  SDL_Texture* scan_line_texture_ = nullptr;
  int texture_width_ = 0;
  int texture_height_ = 0;
  int scan_line_height_ = 0;
  int scan_line_rows_ = 0;
  bool fullscreen_ = false;
  bool crt_ = false;
  bool glow_current_ = false;
  int scheduled_mode_ = 0;
  double period_ = kLines70 * kLineSeconds;
  Clock::time_point anchor_ = Clock::now();
  long presented_pulse_ = 0;
  int empty_polls_ = 0;
  std::vector<Colour0Change> colour0_changes_;
  uint32_t colour0_at_retrace_ = 0;
  bool meter_shown_ = false;
  RgbImage picture_;
  // What the shown picture was made of.
  int shown_mode_ = -1;
  int shown_scan_line_ = 0;
  std::vector<uint8_t> shown_memory_;
  std::array<uint8_t, 768> shown_dac_{};
  // Retraces of the schedule so far, at 70 Hz [0] and 60 Hz [1], for the report.
  long retraces_[2] = {0, 0};
  double retrace_seconds_[2] = {0, 0};
  bool schedule_running_ = false;
  long counted_pulse_ = 0;
  double counted_seconds_ = 0;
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
