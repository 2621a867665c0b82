// Frame pacing and palette fades: the per-frame retrace wait with its
// vsync_level threshold, the CPU meter on palette entry 0, and the linear fades
// between the saved palette and a flat colour.
#pragma once

#include <array>
#include <cstdint>

#include "common/machine.hpp"

namespace vrk {

// The palette as last read by save_palette, one single-precision real per component.
struct SavedPalette {
  std::array<float, 256> red{};
  std::array<float, 256> green{};
  std::array<float, 256> blue{};
};

// What every pacing routine reads: the machine and the running program's level.
struct Pacing {
  Machine& pc;
  int16_t vsync_level = 0;
  SavedPalette saved_palette{};
};

// The level at which the CPU meter runs: palette entry 0 shows a grey while the
// program waits for the retrace and red while it computes the next frame.
constexpr int16_t kCpuMeterLevel = 1;
inline bool shows_cpu_meter(const Pacing& pacing) { return pacing.vsync_level == kCpuMeterLevel; }
// At the meter's level, entry 0 back to the grey of waiting; nothing at other levels.
void set_meter_grey(Pacing& pacing, int16_t grey);

void save_palette(Pacing& pacing);
void fade_in_from_colour(Pacing& pacing, float first, float last, float steps, float red, float green, float blue);
void fade_out_to_colour(Pacing& pacing, float first, float last, float steps, float red, float green, float blue);
void fade_screen_out(Pacing& pacing);
void wait_retraces(Pacing& pacing, int16_t count);
void frame_wait(Pacing& pacing, int16_t threshold);
void metered_frame_wait(Pacing& pacing, int16_t threshold, int16_t grey);
void set_colour0_grey(Machine& pc, int16_t value);
void set_colour0_red(Machine& pc);

}  // namespace vrk
