// The web host: the programs in a browser page, at the VGA's own retrace
// rates, with the window's presentation (web/ holds the page).
//
// The programs' loops block; the page must not. The module is built with
// Asyncify, so a wait here (page_sleep) hands the browser back its thread and
// the program goes on where it stopped when the time has come.
//
// The emulated retrace follows the drift-free schedule of host/real_time.hpp,
// counted on the page's clock, which stands still while the page is hidden:
// a tab in the background pauses the show, and coming back goes on from
// there without a burst of catch-up frames. Each retrace composes the picture
// as drawn by then, with the CPU meter's bands at level 1 (host/cpu_meter.hpp),
// and hands it to the page, which paints the latest one at the display's own
// refresh. The page's keys arrive through vrk_page_key (host/page_keys.hpp).
#include <emscripten.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "host/child_program.hpp"
#include "host/cpu_meter.hpp"
#include "host/crt_look.hpp"
#include "host/options.hpp"
#include "host/page_keys.hpp"
#include "host/present.hpp"
#include "host/real_time.hpp"

namespace vrk {

namespace {

using Clock = RetraceSchedule::Clock;

constexpr int kBusyPollsPerFrame = 64;
// A program that runs without waiting still gives the page its thread back
// at least this often (milliseconds), so that it paints and takes keys.
constexpr double kLongestRunMs = 20;

// The page's side (web/page.js, Module.vrkPage).
// clang-format off
EM_JS(int, page_present, (), { return typeof Module.vrkPage === 'object' ? 1 : 0; });
EM_JS(double, page_now_ms, (), { return Module.vrkPage.now(); });
EM_ASYNC_JS(void, page_sleep, (double ms), { await Module.vrkPage.sleep(ms); });
EM_JS(void, page_picture, (const uint32_t* pixels, int width, int height), {
  Module.vrkPage.picture(pixels, width, height);
});
EM_JS(void, page_program_started, (const char* name, int crt), {
  Module.vrkPage.programStarted(UTF8ToString(name), crt != 0);
});
// clang-format on

Clock::time_point page_now() {
  return Clock::time_point(
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(page_now_ms())));
}

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// RGB pixels as the bytes of a page's image data (red, green, blue, opaque).
void to_page_pixels(const RgbImage& image, std::vector<uint32_t>& rgba) {
  rgba.resize(image.pixels.size());
  for (size_t i = 0; i < rgba.size(); ++i) {
    const uint32_t p = image.pixels[i];
    rgba[i] = 0xFF000000u | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  }
}

class WebHost;
// The host of the program running now (a started program's, while it runs).
WebHost* g_current = nullptr;

class WebHost final : public ProgramHost {
 public:
  explicit WebHost(const HostOptions& options) : options_(options) {}

  ~WebHost() override {
    if (g_current == this) g_current = previous_;
  }

  void attach(const Screen& screen, KeyQueue& keys) override {
    screen_ = &screen;
    keys_ = &keys;
    previous_ = g_current;
    g_current = this;
    page_program_started(options_.program.c_str(), options_.crt);
    last_yield_ = page_now();
    restart_schedule();
  }

  void screen_changed() override {
    // A mode set restarts the display's timing, possibly at another rate.
    if (screen_ && screen_->mode != schedule_.mode()) restart_schedule();
  }

  void palette_written(int entry) override {
    if (entry != 0 || !screen_) return;
    cpu_meter_.colour0_written(schedule_.beam_line(page_now()), dac_rgb(screen_->dac, 0));
  }

  void wait_retrace() override {
    // A call during a retrace pulse waits for that pulse to end only.
    const long pulse = schedule_.pulse_to_wait_for(page_now());
    if (pulse > presented_pulse_) present(pulse);
    sleep_until(schedule_.pulse_end(pulse));
  }

  void poll_keys() override {
    const auto now = page_now();
    long pulse = schedule_.pulse_at(now);
    // A loop that only polls for a key sleeps until the next retrace.
    if (keys_->empty() && ++empty_polls_ > kBusyPollsPerFrame && pulse <= presented_pulse_) {
      sleep_until(schedule_.pulse_start(presented_pulse_ + 1));
      pulse = presented_pulse_ + 1;
    } else if (milliseconds(now - last_yield_) > kLongestRunMs) {
      sleep_until(now);
    }
    if (pulse > presented_pulse_) present(pulse);
  }

  void wait_key() override {
    while (keys_->empty()) {
      sleep_until(schedule_.pulse_start(schedule_.pulse_at(page_now()) + 1));
      const long pulse = schedule_.pulse_at(page_now());
      if (pulse > presented_pulse_) present(pulse);
    }
  }

  int64_t clock_hundredths() override { return wall_clock_hundredths(); }

  // The started program shows its own pictures on the page meanwhile; this
  // one's come back when it ends.
  int run_program(const std::string& path) override {
    const ChildEnd end = run_child_program(path, child_arguments(options_), -1);
    page_program_started(options_.program.c_str(), options_.crt);
    picture_.pixels.clear();
    restart_schedule();
    return end.status;
  }

  // A key from the page: what the page should do with it.
  PageKeyUse key(const char* name, int modifiers) {
    const PageKeyUse use = page_key_use(name, modifiers);
    if (use == PageKeyUse::typed && keys_) keys_->push(page_key_text(name, modifiers));
    return use;
  }

  // The screen as a headless run's trace shows it: mode, scan-line register,
  // picture and palette CRC-32 (host/headless_host.hpp).
  std::string screen_figures() const {
    if (!screen_) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %08" PRIx32 " %08" PRIx32, static_cast<int>(screen_->mode),
                  screen_->max_scan_line, picture_crc(*screen_), palette_crc(*screen_));
    return text;
  }

  // The retraces this program has gone through (the count the page checks
  // against its own clock).
  double retraces() const { return static_cast<double>(retraces_before_ + presented_pulse_); }

 private:
  void restart_schedule() {
    retraces_before_ += presented_pulse_;
    schedule_.restart(screen_ ? screen_->mode : ScreenMode::graphics_320x200, page_now());
    presented_pulse_ = 0;
    cpu_meter_.start_frame(screen_ ? dac_rgb(screen_->dac, 0) : 0);
  }

  // Gives the page its thread until the page's clock reaches `deadline` (at
  // least once, however late it is).
  void sleep_until(Clock::time_point deadline) {
    do {
      page_sleep(std::max(0.0, milliseconds(deadline - page_now())));
    } while (page_now() < deadline);
    last_yield_ = page_now();
  }

  // A retrace: the picture as it stands goes to the page when it changed.
  void present(long pulse) {
    presented_pulse_ = pulse;
    empty_polls_ = 0;
    if (!screen_) return;
    const uint32_t colour0 = dac_rgb(screen_->dac, 0);
    if (cpu_meter_.needs_painting() || picture_.pixels.empty() || shown_screen_.differs_from(*screen_)) {
      render_screen(*screen_, picture_);
      cpu_meter_.paint(picture_, screen_->mode, colour0);
      shown_screen_.remember(*screen_);
      to_page_pixels(picture_, page_pixels_);
      page_picture(page_pixels_.data(), picture_.width, picture_.height);
    }
    cpu_meter_.start_frame(colour0);
  }

  HostOptions options_;
  WebHost* previous_ = nullptr;
  const Screen* screen_ = nullptr;
  KeyQueue* keys_ = nullptr;
  RetraceSchedule schedule_;
  long presented_pulse_ = 0;
  long retraces_before_ = 0;
  int empty_polls_ = 0;
  Clock::time_point last_yield_{};
  CpuMeter cpu_meter_;
  RgbImage picture_;
  std::vector<uint32_t> page_pixels_;
  ShownScreen shown_screen_;
};

}  // namespace

std::unique_ptr<ProgramHost> make_host(const HostOptions& options) {
  if (options.headless) return make_headless_host(options);
  if (!page_present()) throw UsageError("no page to show the program on (this is the web build); run with --headless");
  return std::make_unique<WebHost>(options);
}

}  // namespace vrk

// What the page calls.
extern "C" {

// A key pressed on the page (its `key` name and the modifier bits of
// host/page_keys.hpp); returns what the page should do with it, as the number
// of a vrk::PageKeyUse.
EMSCRIPTEN_KEEPALIVE int vrk_page_key(const char* name, int modifiers) {
  const vrk::PageKeyUse use =
      vrk::g_current ? vrk::g_current->key(name, modifiers) : vrk::page_key_use(name, modifiers);
  return static_cast<int>(use);
}

// The screen of the running program as a trace line shows it, without the tick.
EMSCRIPTEN_KEEPALIVE const char* vrk_page_screen() {
  static std::string figures;
  figures = vrk::g_current ? vrk::g_current->screen_figures() : std::string();
  return figures.c_str();
}

EMSCRIPTEN_KEEPALIVE double vrk_page_retraces() { return vrk::g_current ? vrk::g_current->retraces() : 0; }

// The area a picture `picture_width` pixels wide takes on a display area of
// width x height pixels (host/present.hpp): left, top, width, height.
EMSCRIPTEN_KEEPALIVE const int* vrk_page_picture_area(int width, int height, int picture_width) {
  static int area[4];
  const vrk::WindowArea a = vrk::window_picture_area(width, height, picture_width);
  area[0] = a.left;
  area[1] = a.top;
  area[2] = a.width;
  area[3] = a.height;
  return area;
}

// The CRT look's scan-line mask (host/crt_look.hpp) for a picture of
// `picture_rows` rows shown `height` pixels tall, `width` pixels wide, as the
// bytes of a page's image data.
EMSCRIPTEN_KEEPALIVE const uint32_t* vrk_page_scan_line_mask(int picture_rows, int height, int width) {
  static std::vector<uint32_t> rgba;
  vrk::RgbImage mask;
  vrk::make_scan_line_mask(picture_rows, height, width, mask);
  vrk::to_page_pixels(mask, rgba);
  return rgba.data();
}
}
