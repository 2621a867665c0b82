// Rotozoomer: the picture of nocturna.spr, repeated like floor tiles every 160
// columns and 200 rows, fills the screen and turns steadily about a point left
// of and below the centre (a full turn in about 220 frames) while zooming in and
// out. It fades in from black over the first 100 frames and to white over the
// last 100; then the white screen fades to black and flashes white once more
// through palette entry 0.
#include <array>
#include <cmath>

#include "demo/demo.hpp"

namespace vrk {

namespace {

constexpr int16_t kFrames = 800;
constexpr int16_t kThreshold = 2;       // the most critical part: no wait from level 2 on
constexpr int16_t kFlashThreshold = 5;  // the closing flash waits like the fades
constexpr int16_t kPeriod = 35;         // frames per radian
constexpr int kFadeSteps = 100;
constexpr int16_t kFadeInLast = 100;
constexpr int16_t kWhiteTargetFrame = 101;
constexpr int16_t kFadeToWhiteFirst = 701;
constexpr int kTextureWidth = 160;
constexpr int kTextureHeight = 200;
constexpr int kFractionUnit = 512;  // the fractions are held in 1/512 texels
// round(sqrt(160^2 + 200^2)): the diagonal whose half sets where the sums start.
constexpr int kDiagonal = 256;

template <int First, int Last>
using FrameTable = IndexedArray<int16_t, First, Last>;

// One in-frame fade step: entry e at k hundredths of the way from the saved
// palette to `target`. The fade-in and the fade to white evaluate this in the
// two orders they were written in.
void write_fade_in(Demo& demo, float step, float target) {
  const SavedPalette& saved = demo.pacing.saved_palette;
  const auto component = [&](float start) {
    return round16((static_cast<double>(start) - target) * step / kFadeSteps + target);
  };
  for (int e = 0; e < 256; ++e) {
    const size_t i = static_cast<size_t>(e);
    demo.pc.set_dac_entry(e, component(saved.red[i]), component(saved.green[i]), component(saved.blue[i]));
  }
}

void write_fade_out(Demo& demo, float step, float target) {
  const SavedPalette& saved = demo.pacing.saved_palette;
  const auto component = [&](float start) {
    return round16(start + (static_cast<double>(target) - start) * step / kFadeSteps);
  };
  for (int e = 0; e < 256; ++e) {
    const size_t i = static_cast<size_t>(e);
    demo.pc.set_dac_entry(e, component(saved.red[i]), component(saved.green[i]), component(saved.blue[i]));
  }
}

}  // namespace

void draw_rotozoom(Demo& demo, int16_t run_frame, int16_t period, int16_t zoom, int16_t width, int16_t height) {
  metered_frame_wait(demo.pacing, kThreshold, kShowMeterGrey);

  const int k = -kDiagonal / 2;
  const int16_t cos_q = round16(std::cos(static_cast<double>(run_frame) / period) * 128);
  const int16_t sin_q = round16(std::sin(static_cast<double>(run_frame) / period) * 128);
  const double z = zoom;

  // All real arithmetic happens here, once per column and once per row; the
  // pixels only add fixed-point parts (in 1/512 texel) and look up the carries.
  FrameTable<-160, 160> col_u, col_v, col_u_frac, col_v_frac;
  int a = cos_q * k;  // cos_q * (j + 32); at most 128 * 192, no 16-bit wrap
  int b = sin_q * k;
  for (int j = -160; j <= 160; ++j) {
    col_u[j] = round16(a / z + 1);
    col_v[j] = round16(b / z + 1);
    col_u_frac[j] = round16((a / z - col_u[j]) * kFractionUnit);
    col_v_frac[j] = round16((b / z - col_v[j]) * kFractionUnit);
    a += cos_q;
    b += sin_q;
  }

  const int half_width = width / 2;
  const int half_height = height / 2;
  const ScratchTable& carry = demo.scratch_a;
  const ScratchTable& wrap_column = demo.scratch_b;
  const ScratchTable& wrap_row = demo.scratch_c;
  const SpriteImage& image = demo.sprite_image;
  uint8_t* screen = demo.pc.frame_buffer();
  int p = sin_q * k;
  int q = cos_q * k;
  for (int i = -half_height; i <= half_height; ++i) {
    const int16_t row_u = round16(p / z);
    const int16_t row_v = round16(q / z);
    const int16_t row_u_frac = round16((p / z - row_u) * kFractionUnit);
    const int16_t row_v_frac = round16((q / z - row_v) * kFractionUnit);
    // Row 100 of the screen (i = 100) is row 200 of the memory, its hidden tail;
    // the pixel at x = 320 falls on the next row's first pixel, overwritten next.
    uint8_t* row = screen + (i + 100) * kScreenWidth + 160;
    for (int j = -half_width; j <= half_width; ++j) {
      const int u = carry[col_u_frac[j] - row_u_frac] + kTextureWidth / 2;
      const int v = carry[col_v_frac[j] + row_v_frac] + kTextureHeight / 2;
      const int tx = wrap_column[col_u[j] - row_u + u];
      const int ty = wrap_row[col_v[j] + row_v + v];
      row[j] = static_cast<uint8_t>(image(tx, ty));  // the low 8 bits pick the colour
    }
    p += sin_q;
    q += cos_q;
  }
  set_meter_grey(demo.pacing, kShowMeterGrey);
}

int16_t rotozoom_zoom(int16_t f) { return round16(std::cos(f / 64.0) * 128 + std::sin(f / 24.0) * 256 + 432); }

PartOutcome run_rotozoomer(Demo& demo) {
  Machine& pc = demo.pc;
  Pacing& pacing = demo.pacing;

  load_palette_file(pc, "nocturna.pal");
  demo.sprite_image = SpriteImage(kTextureWidth, kTextureHeight);
  load_sprite_file(pc, demo.sprite_image, "nocturna.spr");
  save_palette(pacing);
  for (int n = -1024; n <= 1024; ++n) demo.scratch_a[n] = static_cast<int16_t>(n / kFractionUnit);
  fill_wrap_table(demo.scratch_b, kTextureWidth);
  fill_wrap_table(demo.scratch_c, kTextureHeight);

  float fade_target = 0.0f;
  float roto_fade_step = 0.0f;
  int16_t run_frame = 0;
  while (run_frame < kFrames) {
    const ShowKey key = poll_show_key(demo);
    if (key == ShowKey::escape) return PartOutcome::quit;
    if (key == ShowKey::space) break;
    ++run_frame;
    const int16_t f = run_frame;
    const int16_t roto_zoom = rotozoom_zoom(f);
    if (f <= kFadeInLast) {
      if (roto_fade_step < kFadeSteps) roto_fade_step = store_float(roto_fade_step + 1.0);
      write_fade_in(demo, roto_fade_step, fade_target);
    }
    if (f == kWhiteTargetFrame) {
      fade_target = 63.0f;
      roto_fade_step = 0.0f;
    }
    draw_rotozoom(demo, run_frame, kPeriod, roto_zoom, kScreenWidth, kScreenHeight);
    if (f >= kFadeToWhiteFirst) {
      if (roto_fade_step < kFadeSteps) roto_fade_step = store_float(roto_fade_step + 1.0);
      write_fade_out(demo, roto_fade_step, fade_target);
    }
  }

  finish_part(demo);
  // The black screen flashes white once more and darkens over 64 steps.
  for (int k = 63; k >= 0; --k) {
    set_colour0_grey(pc, static_cast<int16_t>(k));
    frame_wait(pacing, kFlashThreshold);
  }
  return PartOutcome::finished;
}

}  // namespace vrk
