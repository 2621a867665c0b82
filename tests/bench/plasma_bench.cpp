// The cost of one plasma frame of each shape over the whole screen (319 x 199
// as the curtains draw it), the phase advancing from frame to frame as in the
// runs. One retrace interval is 1/70 s = 14.3 ms.
#include <benchmark/benchmark.h>

#include "demo/show/plasma_engine.hpp"
#include "show/frame_hook.hpp"

namespace vrk {
namespace {

void BM_PlasmaFrame(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0));
  testing::PartRig rig(5);
  fill_plasma_tables(*rig.demo, shape);
  PlasmaState plasma;
  for (auto _ : state) {
    draw_plasma(*rig.demo, plasma, shape, 319, 199, 0, 0);
    benchmark::DoNotOptimize(rig.pc.frame_buffer());
  }
}
BENCHMARK(BM_PlasmaFrame)->ArgName("shape")->DenseRange(1, 4);

}  // namespace
}  // namespace vrk
