// make_icons draws the desktop icon of vrkdemo: one frame of the deep-curtain
// plasma, shown at 4:3 as the display shows it, its middle square scaled by
// area averaging to each size asked for.
// Usage: make_icons OUTPUT_DIR SIZE...  (writes OUTPUT_DIR/SIZExSIZE/vrkdemo.png)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/machine.hpp"
#include "demo/demo.hpp"
#include "host/present.hpp"

namespace {

// The frame of the part that the icon shows: the plasma fills the whole
// screen from frame 300 to frame 600.
constexpr int kIconFrame = 420;

// Runs the part with a clock that never sleeps and no keys, and keeps the
// picture of one retrace.
class IconHost final : public vrk::Host {
 public:
  void attach(const vrk::Screen& screen, vrk::KeyQueue&) override { screen_ = &screen; }
  void wait_retrace() override {
    if (++retraces_ == kIconFrame) {
      vrk::render_screen(*screen_, picture);
      throw vrk::ProgramEnd{0};
    }
  }
  void poll_keys() override {}
  void wait_key() override { throw vrk::ProgramEnd{1}; }
  int64_t clock_hundredths() override { return 0; }
  int run_program(const std::string&) override { return 1; }

  vrk::RgbImage picture;

 private:
  const vrk::Screen* screen_ = nullptr;
  int retraces_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_icons OUTPUT_DIR SIZE...\n");
    return 2;
  }
  IconHost host;
  vrk::Machine pc(host, "vrkdemo", ".");
  auto demo = std::make_unique<vrk::Demo>(pc);
  pc.set_screen_mode(vrk::ScreenMode::graphics_320x200);
  try {
    vrk::run_plasma_deep_curtain(*demo);
  } catch (const vrk::ProgramEnd&) {
  }
  if (host.picture.width != vrk::kScreenWidth) {
    std::fprintf(stderr, "make_icons: the plasma ended before frame %d\n", kIconFrame);
    return 1;
  }
  // The 320x200 picture at 4:3 (its pixels are 1.2 times as tall as wide),
  // then the square in its middle.
  vrk::RgbImage shown;
  vrk::scale_area_average(host.picture, 320, 240, shown);
  vrk::RgbImage square;
  square.width = square.height = 240;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 240; ++x) square.pixels.push_back(shown.pixels[y * 320 + 40 + x]);

  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 1 || size > 1024) {
      std::fprintf(stderr, "make_icons: \"%s\" is not an icon size\n", argv[i]);
      return 2;
    }
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path directory = std::filesystem::path(argv[1]) / name;
    std::filesystem::create_directories(directory);
    vrk::RgbImage icon;
    vrk::scale_area_average(square, size, size, icon);
    if (!vrk::write_png((directory / "vrkdemo.png").string(), icon)) {
      std::perror((directory / "vrkdemo.png").c_str());
      return 1;
    }
  }
  return 0;
}
