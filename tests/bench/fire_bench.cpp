// One frame of the fire: the heat-field update with its two frame-buffer walls,
// and the feed of the hidden rows.
#include <benchmark/benchmark.h>

#include <memory>

#include "demo/demo.hpp"
#include "support/test_support.hpp"

namespace vrk {
namespace {

void BM_FireFrame(benchmark::State& state) {
  testing::TestMachine machine;
  machine.pc.set_screen_mode(ScreenMode::graphics_320x200);
  auto demo = std::make_unique<Demo>(machine.pc);
  prepare_fire(*demo);
  // A burning field: the flames have climbed the screen after 200 fed frames.
  int16_t frame = 0;
  for (; frame < 200; ++frame) {
    update_fire(*demo);
    feed_fire(*demo, frame);
  }
  for (auto _ : state) {
    update_fire(*demo);
    feed_fire(*demo, frame);
    benchmark::DoNotOptimize(machine.pc.frame_buffer());
  }
}
BENCHMARK(BM_FireFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vrk
