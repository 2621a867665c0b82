#include "common/pacing.hpp"

#include "common/numbers.hpp"

namespace vrk {

namespace {

constexpr int16_t kFadeThreshold = 5;  // every fade step and wait_retraces wait below level 5

// One fade: `component(saved, flat, k)` gives the real to write for step k.
// Both loop counters are reals, as the bounds are; `last` is read anew each step.
template <typename Component>
void run_fade(Pacing& pacing, float first, float last, float steps, float red, float green, float blue,
              Component component) {
  const double step_count = steps;
  const SavedPalette& saved = pacing.saved_palette;
  for (double k = 1; k <= step_count; k += 1) {
    for (double i = first; i <= last; i += 1) {
      const int entry = static_cast<int>(round_even(i));
      const size_t e = static_cast<size_t>(entry & 0xFF);
      pacing.pc.set_dac_entry(entry, round16(component(saved.red[e], red, step_count, k)),
                              round16(component(saved.green[e], green, step_count, k)),
                              round16(component(saved.blue[e], blue, step_count, k)));
    }
    frame_wait(pacing, kFadeThreshold);
  }
}

}  // namespace

void save_palette(Pacing& pacing) {
  for (int i = 0; i < 256; ++i) {
    int red = 0, green = 0, blue = 0;
    pacing.pc.read_dac_entry(i, red, green, blue);
    pacing.saved_palette.red[static_cast<size_t>(i)] = static_cast<float>(red);
    pacing.saved_palette.green[static_cast<size_t>(i)] = static_cast<float>(green);
    pacing.saved_palette.blue[static_cast<size_t>(i)] = static_cast<float>(blue);
  }
}

// Step k writes saved + (flat - saved) / steps * k, evaluated in double in exactly
// this order and rounded ties-to-even, so the last step lands on the flat colour.
void fade_out_to_colour(Pacing& pacing, float first, float last, float steps, float red, float green, float blue) {
  run_fade(pacing, first, last, steps, red, green, blue,
           [](double saved, double flat, double count, double k) { return saved + (flat - saved) / count * k; });
}

// Step k writes (saved - flat) / steps * k + flat: step 1 is already a step away
// from the flat colour, and the last step writes the saved palette exactly.
void fade_in_from_colour(Pacing& pacing, float first, float last, float steps, float red, float green, float blue) {
  run_fade(pacing, first, last, steps, red, green, blue,
           [](double saved, double flat, double count, double k) { return (saved - flat) / count * k + flat; });
}

void fade_screen_out(Pacing& pacing) {
  save_palette(pacing);
  fade_out_to_colour(pacing, 0, 255, 63, 0, 0, 0);
}

void wait_retraces(Pacing& pacing, int16_t count) {
  for (int j = 1; j <= count; ++j) {
    if (pacing.vsync_level < kFadeThreshold) pacing.pc.wait_retrace();
  }
}

void frame_wait(Pacing& pacing, int16_t threshold) {
  if (pacing.vsync_level < threshold) pacing.pc.wait_retrace();
}

// The CPU meter: at its level entry 0 shows `grey` while the program waits for the
// retrace and red while it computes the next frame, so the share of the frame
// spent drawing shows as a red band on every area of colour 0.
void metered_frame_wait(Pacing& pacing, int16_t threshold, int16_t grey) {
  set_meter_grey(pacing, grey);
  frame_wait(pacing, threshold);
  if (shows_cpu_meter(pacing)) set_colour0_red(pacing.pc);
}

void set_meter_grey(Pacing& pacing, int16_t grey) {
  if (shows_cpu_meter(pacing)) set_colour0_grey(pacing.pc, grey);
}

void set_colour0_grey(Machine& pc, int16_t value) { pc.set_dac_entry(0, value & 0xFF, value & 0xFF, value & 0xFF); }

void set_colour0_red(Machine& pc) { pc.set_dac_entry(0, 63, 0, 0); }

}  // namespace vrk
