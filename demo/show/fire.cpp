// Fire: two walls of flame side by side on a black screen, each 160 pixels
// wide. Flames rise from below the bottom edge, flicker and climb most of the
// screen in colours from dark red through orange and yellow to white. For the
// first 449 frames they are fed from below; then they die down, and after 600
// frames (or Space) the screen fades to black.
#include <algorithm>

#include "demo/demo.hpp"

namespace vrk {

namespace {

constexpr int16_t kFrames = 600;
constexpr int16_t kLastFedFrame = 449;  // feeding stops from frame 450 on
constexpr int kColumns = 160;
constexpr int kLastRow = 176;  // rows 0..176 of the heat field
constexpr int kFireBufferLast = 28800;
constexpr int kEmberLast = 640;
constexpr int kFeedBase = 27999;  // j = 1..161 feeds elements 28000..28160 and 28160..28320
constexpr int kFeedCount = 161;
constexpr int16_t kFirstWaitThreshold = 5;
constexpr int16_t kSecondWaitThreshold = 4;
constexpr float kDecayDrawRange = 4.7f;  // the subtracted draw is 0..4

}  // namespace

void prepare_fire(Demo& demo) {
  Machine& pc = demo.pc;
  // All 641 ember values are drawn before the 1025 decay draws.
  for (int i = 0; i <= kEmberLast; ++i)
    demo.scratch_a[i] = static_cast<int16_t>(floor_int(static_cast<double>(pc.random_unit()) * 192) + 63);
  for (int i = 0; i <= 1024; ++i) {
    const double draw = std::floor(static_cast<double>(pc.random_unit()) * static_cast<double>(kDecayDrawRange));
    // i / 4 is a real: 2/4 rounds to 0, 6/4 to 2 and 10/4 to 2 (ties to even).
    demo.decay_table[i] = std::max<int16_t>(0, round16(i / 4.0 - draw));
  }
  demo.fire_buffer = DynamicArray<int16_t>(kFireBufferLast);
  for (int i = 0; i <= 63; ++i) pc.set_dac_entry(i, i, 0, 0);
  for (int i = 64; i <= 127; ++i) pc.set_dac_entry(i, 63, (i - 64) / 2, 0);
  for (int i = 128; i <= 191; ++i) pc.set_dac_entry(i, 63, (i - 128) / 2 + 32, 0);
  for (int i = 192; i <= 255; ++i) pc.set_dac_entry(i, 63, 63, i - 192);
}

// Top row first, columns left to right: every source cell lies in a lower row
// that this pass has not reached yet, so the field is updated in place. The
// neighbours are taken by linear index, so at the walls' edges they come from
// the ends of the adjacent rows.
void update_fire(Demo& demo) {
  DynamicArray<int16_t>& fire = demo.fire_buffer;
  Machine& pc = demo.pc;
  for (int k = 0; k <= kLastRow; ++k) {
    const long left_row = 320L * (k + 29);
    const long right_row = 320L * (k + 28) + kColumns;
    for (int x = 1; x <= kColumns; ++x) {
      const int n = kColumns * k + x;
      const int16_t heat = demo.decay_table[fire[n + 160] + fire[n + 319] + fire[n + 320] + fire[n + 321]];
      fire[n] = heat;
      // The lowest rows land at offsets 64000..65760: the unseen end of the
      // frame buffer memory, and beyond 65535 nowhere (poke drops them).
      pc.poke(left_row + x, heat);
      pc.poke(right_row + x, heat);
    }
  }
}

void feed_fire(Demo& demo, int16_t frame) {
  Machine& pc = demo.pc;
  const int feed_offset = floor_int(static_cast<double>(pc.random_unit()) * 160);
  pc.random_unit();  // two more draws that the fire does not use
  pc.random_unit();
  DynamicArray<int16_t>& fire = demo.fire_buffer;
  for (int j = 1; j <= kFeedCount; ++j) {
    const int d = kFeedBase + j;
    if (frame <= kLastFedFrame) {
      // Element 28160 is written at j = 1 (as d + 160) and again at j = 161 (as d).
      fire[d] = demo.scratch_a[j + feed_offset];
      fire[d + 160] = demo.scratch_a[j + feed_offset];
    } else {
      fire[d] = 0;
    }
  }
}

PartOutcome run_fire(Demo& demo) {
  Machine& pc = demo.pc;
  Pacing& pacing = demo.pacing;
  prepare_fire(demo);
  for (int16_t frame = 0; frame < kFrames;) {
    const ShowKey key = poll_show_key(demo);
    if (key == ShowKey::escape) return PartOutcome::quit;
    if (key == ShowKey::space) break;
    ++frame;
    update_fire(demo);
    // Two retraces a frame, or one at level 1 (the meter's red replaces the
    // second wait) and at level 4.
    set_meter_grey(pacing, kShowMeterGrey);
    frame_wait(pacing, kFirstWaitThreshold);
    if (shows_cpu_meter(pacing))
      set_colour0_red(pc);
    else
      frame_wait(pacing, kSecondWaitThreshold);
    feed_fire(demo, frame);
  }
  finish_part(demo);
  return PartOutcome::finished;
}

}  // namespace vrk
