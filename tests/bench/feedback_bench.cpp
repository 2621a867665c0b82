// One frame of the feedback effect: stars, dashes, wave, blur and enlargement.
#include <benchmark/benchmark.h>

#include <memory>

#include "demo/demo.hpp"
#include "support/test_support.hpp"

namespace vrk {
namespace {

void BM_FeedbackFrame(benchmark::State& state) {
  testing::TestMachine machine;
  machine.pc.set_screen_mode(ScreenMode::graphics_320x200);
  auto demo = std::make_unique<Demo>(machine.pc);
  auto feedback = std::make_unique<FeedbackTables>();
  prepare_feedback(*demo, *feedback);
  for (auto _ : state) {
    // The wave phase stays within -256..256 however many frames run.
    draw_feedback_frame(*demo, *feedback);
    if (feedback->frame >= kFeedbackFrames) feedback->frame = 0;
    benchmark::DoNotOptimize(machine.pc.frame_buffer());
  }
}
BENCHMARK(BM_FeedbackFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vrk
