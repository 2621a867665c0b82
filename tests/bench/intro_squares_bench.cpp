// The cost of one frame of the squares intro (plasma, glyph mask, sparks, blur
// with cooling, magnify, brackets), and of the blur and the magnification alone,
// measured on the picture the title intro leaves. One retrace interval is
// 1/70 s = 14.3 ms; the frame has to fit in it with room for the wait.
#include <benchmark/benchmark.h>

#include "demo/intro/intro_shared.hpp"
#include "intro/intro_timeline.hpp"

namespace vrk {
namespace {

// A demo after the title intro and 100 frames of the squares intro, so the
// plasma covers its whole square and the fire is burning.
struct SquaresScene {
  SquaresScene() : bench(5) {
    run_title_intro(*bench.demo);
    fill_intro_waves(*bench.demo);
    counters.bracket_colour = 17;
    counters.bracket_period = 64;
    counters.wipe_row = 1;
    for (int frame = 0; frame < 100; ++frame) draw_squares_frame(*bench.demo, counters);
  }
  testing::IntroBench bench;
  SquaresCounters counters;
};

void BM_SquaresIntroFrame(benchmark::State& state) {
  SquaresScene scene;
  for (auto _ : state) {
    SquaresCounters counters = scene.counters;  // the same stage of the part every time
    draw_squares_frame(*scene.bench.demo, counters);
    benchmark::DoNotOptimize(scene.bench.pc.frame_buffer());
  }
}
BENCHMARK(BM_SquaresIntroFrame);

void BM_FireBlur(benchmark::State& state) {
  SquaresScene scene;
  for (auto _ : state) {
    blur_fire(*scene.bench.demo, 76, 1);
    benchmark::DoNotOptimize(scene.bench.pc.frame_buffer());
  }
}
BENCHMARK(BM_FireBlur);

void BM_FireMagnify(benchmark::State& state) {
  SquaresScene scene;
  for (auto _ : state) {
    magnify_fire(*scene.bench.demo);
    benchmark::DoNotOptimize(scene.bench.demo->work_buffer.data());
  }
}
BENCHMARK(BM_FireMagnify);

}  // namespace
}  // namespace vrk
