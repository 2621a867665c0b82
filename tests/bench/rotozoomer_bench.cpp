// The cost of one rotozoomer frame (201 x 321 pixels) on the real image, the
// angle and the zoom moving as in the part. One retrace interval is 1/70 s =
// 14.3 ms.
#include <benchmark/benchmark.h>


#include "show/frame_hook.hpp"

namespace vrk {
namespace {

void BM_RotozoomFrame(benchmark::State& state) {
  testing::PartRig rig(5);
  rig.host.type({"\x1b"});
  run_rotozoomer(*rig.demo);  // the set-up: palette, image and tables; Escape ends it there
  int16_t frame = 0;
  for (auto _ : state) {
    frame = static_cast<int16_t>(frame % 800 + 1);
    draw_rotozoom(*rig.demo, frame, 35, rotozoom_zoom(frame), 320, 200);
    benchmark::DoNotOptimize(rig.pc.frame_buffer());
  }
}
BENCHMARK(BM_RotozoomFrame);

}  // namespace
}  // namespace vrk
