// Layered rotozoomer: the 80x100 image, repeated like floor tiles over the
// whole screen, turns about a point in the upper left quarter and zooms in and
// out, seen through two flowing plasma layers in front of it, an orange one and
// a blue one, each only where its value falls in its own band. Where the image
// is transparent a third plasma in short red, green, orange and magenta ramps
// shows behind it, and black where that layer is empty too.
#include <cmath>
#include <memory>

#include "demo/demo.hpp"

namespace vrk {

namespace {

constexpr int16_t kFrameWaitThreshold = 2;
constexpr int kImageColumns = 80;
constexpr int kImageRows = 100;
constexpr int kImageColourBase = 127;  // image colour p shows entry 127 + p
constexpr int16_t kPhaseStart = -800;

// Every pixel of the screen, row by row: the first layer that gives a non-zero
// value decides it (front plasma, middle plasma, image, back plasma, else 0).
void draw_pixels(Demo& demo, const LayeredRotozoomerTables& roto, int half_diagonal, int centre_column,
                 int centre_row) {
  const ScratchTable& s16 = roto.sine_16;
  const ScratchTable& s32 = roto.sine_32;
  const ScratchTable& s48 = roto.sine_48;
  const int phase_1 = roto.phase_1;
  const int phase_2 = roto.phase_2;
  const int phase_3 = roto.phase_3;
  const int zoom = roto.roto_zoom;
  const int cosine = roto.roto_cos;
  const int sine = roto.roto_sin;
  uint8_t* screen = demo.pc.frame_buffer();
  for (int y = 0; y < kScreenHeight; ++y) {
    const int b = y + 1 - half_diagonal;
    for (int x = 0; x < kScreenWidth; ++x) {
      int value = roto.band_front[s16[x + phase_2] + s32[y - s16[x - y + phase_1] - phase_3]];
      if (value == 0) value = roto.band_middle[2 * (s16[y] - s48[x - y + phase_3] + s32[x + y])];
      if (value == 0) {
        const int a = x + 1 - half_diagonal;
        // |64 x 256| + |64 x 136| fits in 16 bits; both divisions truncate toward zero.
        const int u = (cosine * a - sine * b) / zoom + centre_column;
        const int v = (cosine * b + sine * a) / zoom + centre_row;
        value = demo.sprite_image(demo.scratch_b[u], demo.scratch_c[v]);
      }
      if (value == 0)
        value = roto.band_back[s16[x + phase_2] - s48[x + y] +
                               (s16[s32[x + phase_1] - s48[y + phase_2] + s16[x - y + phase_3]] / 4) - s32[y]];
      // Image colours 129..382 keep only their low byte on the screen.
      screen[kScreenWidth * y + x] = static_cast<uint8_t>(value);
    }
  }
}

// i mod 256 in 0..255 as written: for negative i, i - ((i - 255) div 256) x 256.
int modulo_256(int i) { return i < 0 ? i - ((i - 255) / 256) * 256 : i - (i / 256) * 256; }

}  // namespace

void prepare_layered_rotozoomer(Demo& demo, LayeredRotozoomerTables& roto) {
  Machine& pc = demo.pc;
  const int columns = kImageColumns;
  const int rows = kImageRows;
  load_palette_file(pc, "zandrel.pal");
  demo.sprite_image = SpriteImage(columns, rows);
  load_sprite_file(pc, demo.sprite_image, "zandrel0.spr");
  save_palette(demo.pacing);
  const SavedPalette& saved = demo.pacing.saved_palette;
  for (int i = 0; i <= 63; ++i) {
    const size_t e = static_cast<size_t>(i);
    pc.set_dac_entry(kImageColourBase + i, round16(saved.red[e]), round16(saved.green[e]), round16(saved.blue[e]));
  }
  // File pixels 0 and 1 and every element the file did not fill become transparent.
  for (int y = 0; y <= rows; ++y) {
    for (int x = 0; x <= columns; ++x) {
      int value = demo.sprite_image(x, y) + kImageColourBase;
      if (value == 127 || value == 128) value = 0;
      demo.sprite_image(x, y) = static_cast<int16_t>(value);
    }
  }
  // Column 80 and row 100 are reached from positive coordinates only.
  fill_wrap_table(demo.scratch_b, columns);
  fill_wrap_table(demo.scratch_c, rows);
  for (int i = 0; i <= 31; ++i) pc.set_dac_entry(i, 2 * i, i, 0);
  for (int i = 32; i <= 63; ++i) pc.set_dac_entry(i, 2 * (63 - i), 63 - i, 0);
  for (int i = 64; i <= 95; ++i) pc.set_dac_entry(i, 0, i - 64, 2 * (i - 64));
  for (int i = 96; i <= 127; ++i) pc.set_dac_entry(i, 0, 127 - i, 2 * (127 - i));
  for (int i = 192; i <= 196; ++i) pc.set_dac_entry(i, 15 * (i - 192), 0, 0);
  for (int i = 197; i <= 201; ++i) pc.set_dac_entry(i, 15 * (201 - i), 0, 0);
  for (int i = 216; i <= 220; ++i) pc.set_dac_entry(i, 0, 15 * (i - 216), 0);
  for (int i = 221; i <= 225; ++i) pc.set_dac_entry(i, 0, 15 * (225 - i), 0);
  for (int i = 232; i <= 236; ++i) pc.set_dac_entry(i, 15 * (i - 232), 7 * (i - 232), 0);
  for (int i = 237; i <= 241; ++i) pc.set_dac_entry(i, 15 * (241 - i), 7 * (241 - i), 0);
  for (int i = 244; i <= 248; ++i) pc.set_dac_entry(i, 15 * (i - 244), 0, 15 * (i - 244));
  for (int i = 249; i <= 253; ++i) pc.set_dac_entry(i, 15 * (253 - i), 0, 15 * (253 - i));
  for (int i = -1000; i <= 1000; ++i) {
    const int v = modulo_256(i);
    roto.band_front[i] = static_cast<int16_t>(v <= 63 ? v : 0);
    roto.band_middle[i] = static_cast<int16_t>(v >= 64 && v <= 127 ? v : 0);
    roto.band_back[i] = static_cast<int16_t>(v >= 192 ? v : 0);
  }
  for (int i = -1024; i <= 1024; ++i) {
    roto.sine_16[i] = round16(std::sin(i / 25.0) * 16);
    roto.sine_32[i] = round16(std::sin(i / 15.0) * 32);
    roto.sine_48[i] = round16(std::sin(i / 35.0) * 48);
  }
  roto.phase_1 = kPhaseStart;
  roto.phase_2 = kPhaseStart;
  roto.phase_3 = kPhaseStart;
  roto.run_frame = 0;
}

void draw_layered_rotozoomer_frame(Demo& demo, LayeredRotozoomerTables& roto) {
  const int columns = demo.sprite_image.last_column();
  const int rows = demo.sprite_image.last_row();
  // Half the rounded diagonal of the image (64): image point (40, 50) sits at screen point (63, 63).
  const int half_diagonal = round16(std::sqrt(static_cast<double>(columns * columns + rows * rows))) / 2;
  ++roto.run_frame;
  roto.phase_1 = wrap16(roto.phase_1 + 1);
  roto.phase_2 = wrap16(roto.phase_2 + 2);
  roto.phase_3 = wrap16(roto.phase_3 + 3);
  roto.roto_zoom = round16(std::cos(roto.phase_1 / 35.0) * 256 + 290);
  roto.roto_cos = round16(std::cos(roto.phase_1 / 24.0) * 64);
  roto.roto_sin = round16(std::sin(roto.phase_1 / 24.0) * 64);
  draw_pixels(demo, roto, half_diagonal, columns / 2, rows / 2);
}

PartOutcome run_layered_rotozoomer(Demo& demo) {
  auto roto = std::make_unique<LayeredRotozoomerTables>();
  prepare_layered_rotozoomer(demo, *roto);
  while (roto->run_frame < kLayeredRotozoomerFrames) {
    // This is the last part: Space ends the show like Escape, and the end screen fades.
    if (poll_show_key(demo) != ShowKey::none) return PartOutcome::quit;
    draw_layered_rotozoomer_frame(demo, *roto);
    metered_frame_wait(demo.pacing, kFrameWaitThreshold, kShowMeterGrey);
  }
  return PartOutcome::finished;
}

}  // namespace vrk
