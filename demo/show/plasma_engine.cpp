// The plasma engine: palettes, sine tables and the per-frame drawing shared by
// the four plasma runs. Pixel values are sums of table entries and only their
// low 8 bits reach the screen, so the colours wrap around the palette; the
// palettes are built to make that wrap seamless.
#include "demo/show/plasma_engine.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace vrk {

namespace {

// The phase period of each shape (index 1..4).
constexpr std::array<int16_t, 5> kPhasePeriod = {0, 284, 284, 491, 504};

// The phase advances by one per draw and starts again at the shape's period.
int16_t advance_phase(int16_t phase, int shape) {
  const int16_t next = static_cast<int16_t>(phase + 1);
  return next == kPhasePeriod[static_cast<size_t>(shape)] ? int16_t{0} : next;
}

int16_t sine_entry(double angle, double amplitude) { return round16(std::sin(angle) * amplitude); }

// The drawn rectangle after clipping. Column 0 is never drawn.
struct Clip {
  int left, right, top, bottom;
  bool empty() const { return left > right || top > bottom; }
  int width() const { return right - left + 1; }
};

Clip clip_rect(int16_t width, int16_t height, int16_t x, int16_t y) {
  return {std::max(static_cast<int>(x), 1), std::min(x + width, 319), std::max(static_cast<int>(y), 0),
          std::min(y + height, 199)};
}

// In shapes 1 to 3 the offset swing changes sign before every pixel and carries on
// across rows, so pixel n of the call (from 0) uses -swing for even n and +swing for odd
// n. The tables below are indexed by that parity: [0] holds -swing, [1] holds +swing.
// With an odd number of columns the two signs form a checkerboard.
int parity_of_row(int row_index, int columns) { return (row_index * columns) & 1; }

// The sums below are 16-bit on the PC; only their low 8 bits reach the screen,
// so evaluating them in int stores the same byte.
void draw_shape1(Demo& demo, int swing, int phase, const Clip& clip, int x, int y, uint8_t* screen) {
  const ScratchTable& broad_wave = demo.scratch_a;
  const ScratchTable& double_wave = demo.scratch_b;
  const ScratchTable& quick_wave = demo.scratch_c;
  const int columns = clip.width();
  std::array<std::array<int, 320>, 2> column_part{};
  for (int parity = 0; parity <= 1; ++parity) {
    const int signed_swing = parity == 0 ? -swing : swing;
    for (int j = clip.left; j <= clip.right; ++j)
      column_part[static_cast<size_t>(parity)][static_cast<size_t>(j)] =
          quick_wave[j - x + signed_swing] + broad_wave[j - x + signed_swing + phase];
  }
  for (int i = clip.top; i <= clip.bottom; ++i) {
    const int row_parity = parity_of_row(i - clip.top, columns);
    const std::array<int, 2> row_part = {double_wave[i - y - swing], double_wave[i - y + swing]};
    uint8_t* row = screen + (i + 1) * kScreenWidth;  // one row below the rectangle
    for (int j = clip.left; j <= clip.right; ++j) {
      const size_t parity = static_cast<size_t>((row_parity + j - clip.left) & 1);
      row[j] = static_cast<uint8_t>(column_part[parity][static_cast<size_t>(j)] + row_part[parity]);
    }
  }
}

void draw_shape2(Demo& demo, int swing, int phase, int column_shift, int row_shift, const Clip& clip, uint8_t* screen) {
  const ScratchTable& broad_wave = demo.scratch_a;
  const ScratchTable& middle_wave = demo.scratch_b;
  const ScratchTable& quick_wave = demo.scratch_c;
  const int columns = clip.width();
  std::array<int, 320> column_broad_wave{};
  std::array<std::array<int, 320>, 2> column_middle_wave{};
  for (int j = clip.left; j <= clip.right; ++j) {
    column_broad_wave[static_cast<size_t>(j)] = broad_wave[column_shift + j];
    column_middle_wave[0][static_cast<size_t>(j)] = middle_wave[-swing - phase + j];
    column_middle_wave[1][static_cast<size_t>(j)] = middle_wave[swing - phase + j];
  }
  for (int i = clip.top; i <= clip.bottom; ++i) {
    const int row_parity = parity_of_row(i - clip.top, columns);
    const int row_middle_wave = middle_wave[row_shift + i];
    const int row_broad_wave = broad_wave[i - phase];
    uint8_t* row = screen + (i + 1) * kScreenWidth;  // one row below the rectangle
    for (int j = clip.left; j <= clip.right; ++j) {
      const int parity = (row_parity + j - clip.left) & 1;
      const int signed_swing = parity == 0 ? -swing : swing;
      const int s = column_broad_wave[static_cast<size_t>(j)] + row_middle_wave;
      const int r2 = quick_wave[i + signed_swing + s + phase] + signed_swing + j;
      row[j] = static_cast<uint8_t>(column_middle_wave[static_cast<size_t>(parity)][static_cast<size_t>(j)] +
                                    quick_wave[row_broad_wave - quick_wave[j - phase - r2]]);
    }
  }
}

void draw_shape3(Demo& demo, int swing, int phase, const Clip& clip, uint8_t* screen) {
  const ScratchTable& wave = demo.scratch_a;
  const int columns = clip.width();
  for (int i = clip.top; i <= clip.bottom; ++i) {
    const int row_parity = parity_of_row(i - clip.top, columns);
    const int row_wave = wave[i];
    const std::array<int, 2> row_inner = {wave[-swing - phase + i], wave[swing - phase + i]};
    uint8_t* row = screen + i * kScreenWidth;
    for (int j = clip.left; j <= clip.right; ++j) {
      const int parity = (row_parity + j - clip.left) & 1;
      const int signed_swing = parity == 0 ? -swing : swing;
      const int s = wave[j] + row_wave;
      row[j] = static_cast<uint8_t>(wave[s - row_inner[static_cast<size_t>(parity)] + j + phase] - signed_swing + j);
    }
  }
}

void draw_shape4(Demo& demo, int phase, const Clip& clip, int x, int y, uint8_t* screen) {
  const ScratchTable& quick_wave = demo.scratch_a;
  const ScratchTable& middle_wave = demo.scratch_b;
  const ScratchTable& broad_wave = demo.scratch_c;
  std::array<int, 320> column_part{};
  for (int j = clip.left; j <= clip.right; ++j) {
    const int d = j - x;
    column_part[static_cast<size_t>(j)] = middle_wave[d + phase] - y + quick_wave[d - phase] + phase;
  }
  for (int i = clip.top; i <= clip.bottom; ++i) {
    const int row_quick_wave = quick_wave[i - y + phase];
    uint8_t* row = screen + i * kScreenWidth;
    for (int j = clip.left; j <= clip.right; ++j) {
      const int d = j - x;
      const int r4 = broad_wave[column_part[static_cast<size_t>(j)] + row_quick_wave] + j;
      row[j] = static_cast<uint8_t>(middle_wave[d - y - i + phase] + quick_wave[i - y - middle_wave[d - phase + r4]]);
    }
  }
}

}  // namespace

void set_plasma_palette(Machine& pc, int palette) {
  for (int i = 0; i <= 255; ++i) {
    int red = 0, green = 0, blue = 0;
    if (palette == 1) {
      if (i <= 63)
        red = i, green = 0, blue = i;
      else if (i <= 127)
        red = 63, green = i - 64, blue = 127 - i;
      else if (i <= 191)
        red = 63, green = 191 - i, blue = 0;
      else
        red = 255 - i, green = 0, blue = 0;
    } else if (palette == 2) {
      if (i <= 63)
        red = i, green = round16(i / 1.5), blue = 0;
      else if (i <= 127)
        red = 127 - i, green = (i - 64) / 3 + 42, blue = 0;
      else if (i <= 191)
        red = (i - 128) / 3, green = 191 - i, blue = i - 128;
      else
        red = (255 - i) / 3, green = 0, blue = 255 - i;
    } else {
      if (i <= 127)
        red = i / 2, green = i / 4, blue = i / 2;
      else
        red = (255 - i) / 2, green = (255 - i) / 4, blue = (255 - i) / 2;
    }
    pc.set_dac_entry(i, red, green, blue);
  }
}

void fill_plasma_tables(Demo& demo, int shape) {
  // Each shape fills the shared scratch tables with its own waves; the names say
  // which wave each table holds for that shape's drawing above.
  switch (shape) {
    case 1: {
      ScratchTable& broad_wave = demo.scratch_a;
      ScratchTable& double_wave = demo.scratch_b;
      ScratchTable& quick_wave = demo.scratch_c;
      for (int i = -128; i <= 730; ++i) {
        broad_wave[i] = sine_entry(i / 45.0, 97);
        double_wave[i] = round16(std::sin(i / 35.0) * 128 + std::sin(i / 17.0) * 72);  // one rounding, after the sum
        quick_wave[i] = sine_entry(i / 17.0, 72);
      }
      break;
    }
    case 2: {
      ScratchTable& broad_wave = demo.scratch_a;
      ScratchTable& middle_wave = demo.scratch_b;
      ScratchTable& quick_wave = demo.scratch_c;
      for (int i = -698; i <= 890; ++i) {
        broad_wave[i] = sine_entry(i / 45.0, 160);
        middle_wave[i] = sine_entry(i / 22.5, 64);
        quick_wave[i] = sine_entry(i / 15.0, 32);
      }
      break;
    }
    case 3: {
      ScratchTable& wave = demo.scratch_a;
      for (int i = -741; i <= 1024; ++i) wave[i] = sine_entry(i / 78.0, 78);
      break;
    }
    default: {
      ScratchTable& quick_wave = demo.scratch_a;
      ScratchTable& middle_wave = demo.scratch_b;
      ScratchTable& broad_wave = demo.scratch_c;
      for (int i = -1024; i <= 1024; ++i) {
        quick_wave[i] = sine_entry(i / 20.0, 45);
        middle_wave[i] = sine_entry(i / 40.0, 90);
        broad_wave[i] = sine_entry(i / 80.0, 75);
      }
      break;
    }
  }
}

void draw_plasma(Demo& demo, PlasmaState& state, int shape, int16_t width, int16_t height, int16_t x, int16_t y) {
  const bool even = (state.plasma_phase & 1) == 0;
  int swing = 0;
  int column_shift = 0;
  int row_shift = 0;
  switch (shape) {
    case 1:
      swing = even ? 128 : -128;
      break;
    case 2:
      swing = even ? 64 : -64;
      break;
    case 3:
      swing = even ? 163 : -163;
      break;
    default:
      break;
  }
  state.plasma_phase = advance_phase(state.plasma_phase, shape);
  state.plasma_clock = static_cast<int16_t>(state.plasma_clock + 1);
  if (shape == 2) {
    column_shift = sine_entry(state.plasma_clock / 128.0, 128);
    row_shift = sine_entry(state.plasma_clock / 92.0, 92);
  }
  const Clip clip = clip_rect(width, height, x, y);
  if (clip.empty()) return;
  const int phase = state.plasma_phase;
  uint8_t* screen = demo.pc.frame_buffer();
  switch (shape) {
    case 1:
      draw_shape1(demo, swing, phase, clip, x, y, screen);
      break;
    case 2:
      draw_shape2(demo, swing, phase, column_shift, row_shift, clip, screen);
      break;
    case 3:
      draw_shape3(demo, swing, phase, clip, screen);
      break;
    default:
      draw_shape4(demo, phase, clip, x, y, screen);
      break;
  }
}

void update_panel_motion(PlasmaState& state) {
  if (state.run_frame > 500) state.panel_gain = 4.0f;
  state.panel_accel = store_float(state.panel_accel + static_cast<double>(0.001f));
  state.panel_velocity = store_float(static_cast<double>(state.panel_gain) * state.panel_accel + state.panel_velocity);
  state.panel_position = store_float(static_cast<double>(state.panel_position) + state.panel_velocity);
  if (state.panel_velocity >= 0) {
    state.panel_velocity = 0;
    state.panel_gain = 0;
  }
  state.panel_y = round16(state.panel_position);
}

// The first run clears strips above and below its panel while the panel is
// still partly or wholly below the screen (rows up to 494); only rows whose
// bytes lie in the frame buffer's 64 KiB are written, rows 200..203 landing in
// its never-shown tail.
void clear_rect(Machine& pc, int x1, int y1, int x2, int y2) {
  if (x1 > x2) return;
  for (int y = y1; y <= y2; ++y) {
    const long start = 320L * y + x1;
    const long end = 320L * y + x2;
    if (start < 0 || end >= kFrameBufferMemory) continue;
    std::fill(pc.frame_buffer() + start, pc.frame_buffer() + end + 1, 0);
  }
}

PartOutcome run_curtain(Demo& demo, const CurtainRun& run) {
  constexpr int16_t kThreshold = 4;
  set_plasma_palette(demo.pc, run.palette);
  fill_plasma_tables(demo, run.shape);
  PlasmaState state;
  state.panel_width = 319;

  while (state.run_frame < run.frames) {
    const ShowKey key = poll_show_key(demo);
    if (key == ShowKey::escape) return PartOutcome::quit;
    if (key == ShowKey::space) break;
    ++state.run_frame;
    if (state.run_frame < run.grow_until && state.panel_height < run.tallest) ++state.panel_height;
    if (state.run_frame > run.shrink_after) {
      --state.panel_height;
      // Erases the row below the shrinking plasma; rows above the screen are clipped.
      demo.pc.fill_box(0, state.panel_height - 2, 319, state.panel_height + 1, 0);
    }
    draw_plasma(demo, state, run.shape, state.panel_width, state.panel_height, 0, 0);
    metered_frame_wait(demo.pacing, kThreshold, kShowMeterGrey);
  }
  finish_part(demo);
  return PartOutcome::finished;
}

}  // namespace vrk
