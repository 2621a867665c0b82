// Motion and text rows: the two steps that move the ten text rows and the two
// number boxes, and the drawing of one text row of the loaded page.
//
// A row that flies in travels with no force until it crosses position 0; there
// it is snapped back to 0 and from then on a force pulls it towards 0 from
// whichever side it is on, so each crossing loses that frame's overshoot and
// the swing dies down. All of it is single-precision physics evaluated in
// double: the rows come to rest at exactly 0 only if every store rounds as here.
#include <cmath>

#include "note/note.hpp"

namespace vrk {

namespace {

constexpr float kGainGrowth = 0.0001f;
constexpr int kCellSize = 16;
constexpr int kCellsPerRow = 20;

// The rebound and frame count of each fly-in style (1..5).
struct FlyInStyle {
  float rebound;
  int frames;
};
constexpr FlyInStyle kFlyInStyles[5] = {{6.0f, 460}, {6.0f, 450}, {7.0f, 370}, {7.0f, 350}, {7.0f, 350}};

// How wide row r swings in a style: positive in styles 1 to 3 (about 0.73 to
// 2.01), mirrored on odd rows in style 4, halved on odd rows in style 5.
float row_scale(int style, int row) {
  switch (style) {
    case 1:
      return store_float(-1.5f * std::cos((row + static_cast<double>(9.44f)) / static_cast<double>(4.77f)));
    case 2:
      return store_float(2.5f * std::sin((row + 4) / 15.0));
    case 3:
      return store_float(1.75f * std::cos((row + 5) / static_cast<double>(13.128f)));
    case 4:
      return row % 2 == 1 ? -1.5f : 1.5f;
    default:
      return row % 2 == 1 ? 1.0f : 2.0f;
  }
}

}  // namespace

// The rows start a screen width off the side opposite to the turn, all at 13
// pixels a frame, and cross x = 0 together in their 25th frame.
int launch_rows_flying_in(Note& note, int16_t style) {
  const FlyInStyle& chosen = kFlyInStyles[style - 1];
  const int16_t direction = note.turn_direction;
  for (int r = 1; r <= 10; ++r) {
    MotionObject& row = note.motion[r];
    row.screen = wrap16(-320 * direction);
    row.pos = row.screen;
    row.push = 0;
    row.vel = static_cast<float>(13 * direction);
    row.gain = 0.15f;
    row.rebound = chosen.rebound;
    row.scale = row_scale(style, r);
    row.armed = direction;
  }
  return chosen.frames;
}

void glide_step(Note& note, int object) {
  MotionObject& m = note.motion[object];
  m.vel = store_float(static_cast<double>(m.vel) + m.acc);
  m.pos = store_float(static_cast<double>(m.pos) + m.vel);
  m.screen = round16(m.pos);
}

void bounce_step(Note& note, int object) {
  MotionObject& m = note.motion[object];
  const int16_t direction = note.turn_direction;
  m.gain = store_float(static_cast<double>(m.gain) + kGainGrowth);
  m.vel = store_float(static_cast<double>(m.vel) + static_cast<double>(m.push) * m.gain);
  m.pos = store_float(static_cast<double>(m.pos) + m.vel);
  if (direction * static_cast<double>(m.pos) > 0 && m.armed == direction) {
    m.pos = 0;
    m.push = store_float(-static_cast<double>(m.rebound) * direction);
    m.armed = wrap16(-direction);
    note.bounced = 1;
  }
  // Sees what the test above left, so at most one of the two fires in a step.
  if (direction * static_cast<double>(m.pos) < 0 && m.armed == -direction) {
    m.pos = 0;
    m.push = store_float(static_cast<double>(m.rebound) * direction);
    m.armed = direction;
    note.bounced = 1;
  }
  m.screen = note.bounced == 0 ? round16(m.pos) : round16(static_cast<double>(m.pos) / m.scale);
}

// Each cell covers columns x + 1 .. x + 16, so at x0 = 0 column 0 is never
// written and the last cell's sixteenth column (x = 320) is cut off. A cell is
// skipped whole when x < -15 even though its last column would be column 0.
void draw_text_row(Note& note, int16_t x0, int16_t row, int16_t first_cell, int16_t last_cell, int16_t colour_base) {
  uint8_t* const frame = note.pc().frame_buffer();
  const int top = kCellSize * (row - 1);
  for (int i = first_cell; i <= last_cell; ++i) {
    const int x = wrap16(x0 + kCellSize * (i - 1));
    if (x < -15 || x > kScreenWidth - 1) continue;
    const int value = note.note_cells[(row - 1) * kCellsPerRow + i];
    // The loader keeps cell values within 0..64, so a cell's 256 pixels follow
    // slot_base[value] inside note_pixels.
    const int16_t* pixels = &note.note_pixels[note.slot_base[value] + 1];
    if (x >= 0 && x <= kScreenWidth - kCellSize - 1) {
      for (int gy = 0; gy < kCellSize; ++gy) {
        uint8_t* out = frame + (top + gy) * kScreenWidth + x + 1;
        for (int gx = 0; gx < kCellSize; ++gx) out[gx] = static_cast<uint8_t>(pixels[gx] + colour_base);
        pixels += kCellSize;
      }
    } else {
      for (int gy = 0; gy < kCellSize; ++gy) {
        for (int gx = 1; gx <= kCellSize; ++gx) {
          const int column = x + gx;
          if (column >= 0 && column < kScreenWidth)
            frame[(top + gy) * kScreenWidth + column] = static_cast<uint8_t>(pixels[gx - 1] + colour_base);
        }
        pixels += kCellSize;
      }
    }
  }
}

}  // namespace vrk
