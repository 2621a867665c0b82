// The cost of one frame of a page's fly-in in vrknote: the bar step, the two
// number boxes and the ten text rows bouncing and drawn whole. At 70 retraces
// a second a frame has 14.3 ms; the goal for this one is under 0.1 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "note/note.hpp"
#include "support/test_support.hpp"

namespace vrk {
namespace {

// A page of 64 glyph slots with every cell in use, the boxes rising from
// below the screen and the rows flying in forward in style 1.
struct FlyInScene {
  FlyInScene() {
    machine.pc.set_screen_mode(ScreenMode::graphics_320x200);
    note = std::make_unique<Note>(machine.pc);
    reset_section_table(*note);
    setup_note_palette(*note);
    for (int n = 1; n <= 200; ++n) note->note_cells[n] = static_cast<int16_t>(1 + n % 64);
    for (int m = 1; m <= 16384; ++m) note->note_pixels[m] = static_cast<int16_t>(m % 16);
    for (int r = 1; r <= 10; ++r) note->row_colour[r] = static_cast<int16_t>(16 * (r % 7));
    note->bar_target = 157;
    start();
  }
  void start() {
    note->turn_direction = -1;
    note->total_box_settled = 0;
    note->bounced = 0;
    note->frame_counter = 0;
    note->bar_pos = 0;
    frames = launch_rows_flying_in(*note, 1);
    start_fly_in_boxes(*note);
    MotionObject& count_box = note->motion[kCountBox];
    count_box.screen = 450;
    count_box.pos = 450;
    count_box.vel = -7.64f;
    count_box.acc = 0.1f;
  }
  testing::TestMachine machine{"/nonexistent"};
  std::unique_ptr<Note> note;
  int frames = 0;
};

void BM_NoteFlyInFrame(benchmark::State& state) {
  FlyInScene scene;
  for (auto _ : state) {
    if (scene.note->frame_counter >= scene.frames) scene.start();
    draw_fly_in_frame(*scene.note);
    benchmark::DoNotOptimize(scene.machine.pc.frame_buffer());
  }
}
BENCHMARK(BM_NoteFlyInFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vrk
