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

// In shapes 1 to 3 the offset m changes sign before every pixel and carries on
// across rows, so pixel n of the call (from 0) uses -m for even n and +m for odd
// n. The tables below are indexed by that parity: [0] holds -m, [1] holds +m.
// With an odd number of columns the two signs form a checkerboard.
int parity_of_row(int row_index, int columns) { return (row_index * columns) & 1; }

// The sums below are 16-bit on the PC; only their low 8 bits reach the screen,
// so evaluating them in int stores the same byte.
void draw_shape1(Demo& demo, int m, int t, const Clip& clip, int x, int y, uint8_t* screen) {
  const ScratchTable& sa = demo.scratch_a;
  const ScratchTable& sb = demo.scratch_b;
  const ScratchTable& sc = demo.scratch_c;
  const int columns = clip.width();
  std::array<std::array<int, 320>, 2> column_part{};
  for (int parity = 0; parity <= 1; ++parity) {
    const int signed_m = parity == 0 ? -m : m;
    for (int j = clip.left; j <= clip.right; ++j)
      column_part[static_cast<size_t>(parity)][static_cast<size_t>(j)] =
          sc[j - x + signed_m] + sa[j - x + signed_m + t];
  }
  for (int i = clip.top; i <= clip.bottom; ++i) {
    const int row_parity = parity_of_row(i - clip.top, columns);
    const std::array<int, 2> row_part = {sb[i - y - m], sb[i - y + m]};
    uint8_t* row = screen + (i + 1) * kScreenWidth;  // one row below the rectangle
    for (int j = clip.left; j <= clip.right; ++j) {
      const size_t parity = static_cast<size_t>((row_parity + j - clip.left) & 1);
      row[j] = static_cast<uint8_t>(column_part[parity][static_cast<size_t>(j)] + row_part[parity]);
    }
  }
}

void draw_shape2(Demo& demo, int m, int t, int p, int q, const Clip& clip, uint8_t* screen) {
  const ScratchTable& sa = demo.scratch_a;
  const ScratchTable& sb = demo.scratch_b;
  const ScratchTable& sc = demo.scratch_c;
  const int columns = clip.width();
  std::array<int, 320> column_sa{};
  std::array<std::array<int, 320>, 2> column_sb{};
  for (int j = clip.left; j <= clip.right; ++j) {
    column_sa[static_cast<size_t>(j)] = sa[p + j];
    column_sb[0][static_cast<size_t>(j)] = sb[-m - t + j];
    column_sb[1][static_cast<size_t>(j)] = sb[m - t + j];
  }
  for (int i = clip.top; i <= clip.bottom; ++i) {
    const int row_parity = parity_of_row(i - clip.top, columns);
    const int row_sb = sb[q + i];
    const int row_sa = sa[i - t];
    uint8_t* row = screen + (i + 1) * kScreenWidth;  // one row below the rectangle
    for (int j = clip.left; j <= clip.right; ++j) {
      const int parity = (row_parity + j - clip.left) & 1;
      const int signed_m = parity == 0 ? -m : m;
      const int s = column_sa[static_cast<size_t>(j)] + row_sb;
      const int r2 = sc[i + signed_m + s + t] + signed_m + j;
      row[j] = static_cast<uint8_t>(column_sb[static_cast<size_t>(parity)][static_cast<size_t>(j)] +
                                    sc[row_sa - sc[j - t - r2]]);
    }
  }
}

void draw_shape3(Demo& demo, int m, int t, const Clip& clip, uint8_t* screen) {
  const ScratchTable& sa = demo.scratch_a;
  const int columns = clip.width();
  for (int i = clip.top; i <= clip.bottom; ++i) {
    const int row_parity = parity_of_row(i - clip.top, columns);
    const int row_sa = sa[i];
    const std::array<int, 2> row_inner = {sa[-m - t + i], sa[m - t + i]};
    uint8_t* row = screen + i * kScreenWidth;
    for (int j = clip.left; j <= clip.right; ++j) {
      const int parity = (row_parity + j - clip.left) & 1;
      const int signed_m = parity == 0 ? -m : m;
      const int s = sa[j] + row_sa;
      row[j] = static_cast<uint8_t>(sa[s - row_inner[static_cast<size_t>(parity)] + j + t] - signed_m + j);
    }
  }
}

void draw_shape4(Demo& demo, int t, const Clip& clip, int x, int y, uint8_t* screen) {
  const ScratchTable& sa = demo.scratch_a;
  const ScratchTable& sb = demo.scratch_b;
  const ScratchTable& sc = demo.scratch_c;
  std::array<int, 320> column_part{};
  for (int j = clip.left; j <= clip.right; ++j) {
    const int d = j - x;
    column_part[static_cast<size_t>(j)] = sb[d + t] - y + sa[d - t] + t;
  }
  for (int i = clip.top; i <= clip.bottom; ++i) {
    const int row_sa = sa[i - y + t];
    uint8_t* row = screen + i * kScreenWidth;
    for (int j = clip.left; j <= clip.right; ++j) {
      const int d = j - x;
      const int r4 = sc[column_part[static_cast<size_t>(j)] + row_sa] + j;
      row[j] = static_cast<uint8_t>(sb[d - y - i + t] + sa[i - y - sb[d - t + r4]]);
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
  ScratchTable& sa = demo.scratch_a;
  ScratchTable& sb = demo.scratch_b;
  ScratchTable& sc = demo.scratch_c;
  switch (shape) {
    case 1:
      for (int i = -128; i <= 730; ++i) {
        sa[i] = sine_entry(i / 45.0, 97);
        sb[i] = round16(std::sin(i / 35.0) * 128 + std::sin(i / 17.0) * 72);  // one rounding, after the sum
        sc[i] = sine_entry(i / 17.0, 72);
      }
      break;
    case 2:
      for (int i = -698; i <= 890; ++i) {
        sa[i] = sine_entry(i / 45.0, 160);
        sb[i] = sine_entry(i / 22.5, 64);
        sc[i] = sine_entry(i / 15.0, 32);
      }
      break;
    case 3:
      for (int i = -741; i <= 1024; ++i) sa[i] = sine_entry(i / 78.0, 78);
      break;
    default:
      for (int i = -1024; i <= 1024; ++i) {
        sa[i] = sine_entry(i / 20.0, 45);
        sb[i] = sine_entry(i / 40.0, 90);
        sc[i] = sine_entry(i / 80.0, 75);
      }
      break;
  }
}

void draw_plasma(Demo& demo, PlasmaState& state, int shape, int16_t width, int16_t height, int16_t x, int16_t y) {
  const bool even = (state.plasma_phase & 1) == 0;
  int m = 0;
  int p = 0;
  int q = 0;
  switch (shape) {
    case 1:
      m = even ? 128 : -128;
      break;
    case 2:
      m = even ? 64 : -64;
      break;
    case 3:
      m = even ? 163 : -163;
      break;
    default:
      break;
  }
  state.plasma_phase = advance_phase(state.plasma_phase, shape);
  state.plasma_clock = static_cast<int16_t>(state.plasma_clock + 1);
  if (shape == 2) {
    p = sine_entry(state.plasma_clock / 128.0, 128);
    q = sine_entry(state.plasma_clock / 92.0, 92);
  }
  const Clip clip = clip_rect(width, height, x, y);
  if (clip.empty()) return;
  const int t = state.plasma_phase;
  uint8_t* screen = demo.pc.frame_buffer();
  switch (shape) {
    case 1:
      draw_shape1(demo, m, t, clip, x, y, screen);
      break;
    case 2:
      draw_shape2(demo, m, t, p, q, clip, screen);
      break;
    case 3:
      draw_shape3(demo, m, t, clip, screen);
      break;
    default:
      draw_shape4(demo, t, clip, x, y, screen);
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
