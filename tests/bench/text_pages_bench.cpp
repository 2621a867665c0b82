// The cost of one zoom frame and one melt frame of the text pages, on page 1
// of the real text file. One retrace interval is 1/70 s = 14.3 ms.
#include <benchmark/benchmark.h>

#include "show/frame_hook.hpp"

namespace vrk {
namespace {

// Page 1 rendered into work_buffer, with the maps and the average table the
// part sets up before its pages.
struct TextPageScene {
  TextPageScene() : rig(5) {
    Demo& demo = *rig.demo;
    for (int i = 0; i <= 512; ++i) demo.decay_table[i] = static_cast<int16_t>(i / 2);
    for (int b = -160; b <= 159; ++b) demo.scratch_b[b] = static_cast<int16_t>(b + 160);
    for (int b = -24; b <= 24; ++b) demo.scratch_c[b] = static_cast<int16_t>(320 * b + 7680);
    load_text_page(rig.pc, demo.glyph_store, demo.page_layout, 1);
    for (int band = 0; band <= 2; ++band)
      render_layout_row(demo.glyph_store, demo.page_layout, demo.work_buffer, 5 + band, band);
  }
  testing::PartRig rig;
};

void BM_ZoomFrame(benchmark::State& state) {
  TextPageScene scene;
  float divisor = 64.0f;
  for (auto _ : state) {
    draw_zoomed_text(*scene.rig.demo, divisor);
    divisor = divisor > 1.0f ? divisor / 1.02f : 64.0f;
    benchmark::DoNotOptimize(scene.rig.pc.frame_buffer());
  }
}
BENCHMARK(BM_ZoomFrame);

void BM_MeltFrame(benchmark::State& state) {
  TextPageScene scene;
  draw_zoomed_text(*scene.rig.demo, 1.0f);
  Demo& demo = *scene.rig.demo;
  // The band as smear_text_band hands it to the melt: 16 times its colours.
  for (int n = 0; n < 16000; ++n)
    demo.work_buffer[n] = static_cast<int16_t>(scene.rig.pixel(n % 320, 77 + n / 320) * 16);
  for (auto _ : state) {
    melt_text_band(demo);
    benchmark::DoNotOptimize(scene.rig.pc.frame_buffer());
  }
}
BENCHMARK(BM_MeltFrame);

}  // namespace
}  // namespace vrk
