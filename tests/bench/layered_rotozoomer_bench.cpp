// One frame of the layered rotozoomer: 64000 pixels through up to four layers.
#include <benchmark/benchmark.h>

#include <memory>

#include "demo/demo.hpp"
#include "support/test_support.hpp"

namespace vrk {
namespace {

void BM_LayeredRotozoomerFrame(benchmark::State& state) {
  testing::TestMachine machine;
  machine.pc.set_screen_mode(ScreenMode::graphics_320x200);
  auto demo = std::make_unique<Demo>(machine.pc);
  auto roto = std::make_unique<LayeredRotozoomerTables>();
  prepare_layered_rotozoomer(*demo, *roto);
  for (auto _ : state) {
    draw_layered_rotozoomer_frame(*demo, *roto);
    // Start the clocks again after the part's frames: the tables cover only those.
    if (roto->run_frame >= kLayeredRotozoomerFrames) prepare_layered_rotozoomer(*demo, *roto);
    benchmark::DoNotOptimize(machine.pc.frame_buffer());
  }
}
BENCHMARK(BM_LayeredRotozoomerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vrk
