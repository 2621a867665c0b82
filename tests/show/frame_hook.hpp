// A machine in the 320x200 mode for running one part of the show directly: its
// host calls back at every retrace wait, so a test can look at the picture and
// the palette as they are shown and type keys at chosen frames.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "demo/demo.hpp"
#include "support/test_support.hpp"

namespace vrk::testing {

class HookHost : public TestHost {
 public:
  void wait_retrace() override {
    TestHost::wait_retrace();
    if (on_retrace) on_retrace(retraces);
  }
  void poll_keys() override {
    TestHost::poll_keys();
    ++polls;
  }
  // Called with the number of retraces waited so far, this one included.
  std::function<void(int)> on_retrace;
  int polls = 0;
};

struct PartRig {
  explicit PartRig(int16_t vsync_level = 0, const std::string& data_directory = vrk::testing::kDataDir)
      : pc(host, "vrkdemo", data_directory), demo(std::make_unique<Demo>(pc)) {
    pc.set_screen_mode(ScreenMode::graphics_320x200);
    demo->pacing.vsync_level = vsync_level;
  }
  uint8_t pixel(int x, int y) const { return pc.frame_buffer()[y * 320 + x]; }
  std::array<int, 3> colour(int entry) const {
    const uint8_t* dac = pc.dac() + entry * 3;
    return {dac[0], dac[1], dac[2]};
  }
  void fill_screen(uint8_t value) { std::fill(pc.frame_buffer(), pc.frame_buffer() + 65536, value); }

  HookHost host;
  Machine pc;
  std::unique_ptr<Demo> demo;
};

}  // namespace vrk::testing
