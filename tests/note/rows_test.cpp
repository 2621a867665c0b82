// The two motion steps, the fly-in styles and the drawing of a text row.
#include <gtest/gtest.h>

#include <set>

#include "note/note.hpp"
#include "note_fixture.hpp"

namespace vrk {
namespace {

struct Rows {
  Rows() : machine(note_testing::fixture_directory()) {
    machine.pc.set_screen_mode(ScreenMode::graphics_320x200);
    note = std::make_unique<Note>(machine.pc);
  }
  testing::TestMachine machine;
  std::unique_ptr<Note> note;
};

TEST(GlideStep, AcceleratesFromRest) {
  Rows rows;
  MotionObject& box = rows.note->motion[kPageBox];
  box.pos = 162;
  box.vel = -0.1f;
  box.acc = 0.1f;
  const double positions[] = {162.0, 162.1, 162.3, 162.6, 163.0};
  const int16_t screens[] = {162, 162, 162, 163, 163};
  for (int frame = 0; frame < 5; ++frame) {
    glide_step(*rows.note, kPageBox);
    EXPECT_NEAR(box.pos, positions[frame], 1e-4) << frame;
    EXPECT_EQ(box.screen, screens[frame]) << frame;
  }
}

TEST(BounceStep, SnapsAtTheArmedCrossingAndShowsScaledOnceBounced) {
  Rows rows;
  Note& note = *rows.note;
  note.turn_direction = -1;
  MotionObject& row = note.motion[3];
  row.pos = 5;
  row.vel = -13;
  row.push = 0;
  row.armed = -1;
  row.rebound = 6;
  row.gain = 0.15f;
  row.scale = 1;
  bounce_step(note, 3);
  EXPECT_EQ(row.pos, 0.0f);
  EXPECT_EQ(row.vel, -13.0f);
  EXPECT_EQ(row.push, 6.0f);
  EXPECT_EQ(row.armed, 1);
  EXPECT_EQ(note.bounced, 1);

  // No crossing is armed here; the shown position is pos / scale.
  note.turn_direction = 1;
  MotionObject& other = note.motion[4];
  other.pos = 30;
  other.armed = -1;
  other.scale = -1.5f;
  bounce_step(note, 4);
  EXPECT_EQ(other.pos, 30.0f);
  EXPECT_EQ(other.screen, -20);
}

// Every style, both directions: the rows move together at 13 pixels a frame,
// all cross 0 in frame 25, swing with the style's amplitudes and are at rest
// at x = 0 before the style's last frame.
TEST(FlyIn, EveryStyleCrossesInFrame25AndRestsBeforeItsLastFrame) {
  const int frames_of_style[] = {0, 460, 450, 370, 350, 350};
  for (int style = 1; style <= 5; ++style) {
    for (int16_t direction : {int16_t{-1}, int16_t{1}}) {
      SCOPED_TRACE(::testing::Message() << "style " << style << " direction " << direction);
      Rows rows;
      Note& note = *rows.note;
      note.turn_direction = direction;
      const int frames = launch_rows_flying_in(note, static_cast<int16_t>(style));
      EXPECT_EQ(frames, frames_of_style[style]);
      EXPECT_EQ(note.motion[1].screen, -320 * direction);
      int first_bounce = 0;
      int last_moving = 0;
      std::set<int> signs_after_crossing;
      for (int frame = 1; frame <= frames; ++frame) {
        for (int r = 1; r <= 10; ++r) bounce_step(note, r);
        if (first_bounce == 0 && note.bounced) first_bounce = frame;
        for (int r = 1; r <= 10; ++r) {
          if (frame < 25) {
            ASSERT_EQ(note.motion[r].screen, -320 * direction + 13 * direction * frame);
          }
          if (note.motion[r].screen != 0) last_moving = frame;
        }
        if (frame == 30) {
          for (int r = 1; r <= 2; ++r) signs_after_crossing.insert(note.motion[r].screen > 0 ? 1 : -1);
        }
      }
      EXPECT_EQ(first_bounce, 25);
      EXPECT_GT(last_moving, 25);
      EXPECT_LT(last_moving, frames - 1);
      for (int r = 1; r <= 10; ++r) EXPECT_EQ(note.motion[r].screen, 0);
      // Style 4 mirrors the odd rows: rows 1 and 2 lie on opposite sides.
      EXPECT_EQ(signs_after_crossing.size(), style == 4 ? 2u : 1u);
    }
  }
}

// A page whose cells all name slot 1 except cell 2 (value 0) and cell 3
// (value 2); the frame buffer starts filled with a value no row pixel has.
struct DrawnRow {
  static constexpr uint8_t kUntouched = 0xEE;
  DrawnRow() {
    Note& note = *rows.note;
    setup_note_palette(note);
    for (int n = 1; n <= 200; ++n) note.note_cells[n] = 1;
    note.note_cells[2] = 0;
    note.note_cells[3] = 2;
    for (int m = 1; m <= 512; ++m) note.note_pixels[m] = static_cast<int16_t>(m % 100 + 1);
    note.note_pixels[256] = 200;  // + colour base 96 wraps to 40
    std::fill(rows.machine.pc.frame_buffer(), rows.machine.pc.frame_buffer() + kFrameBufferShown, kUntouched);
  }
  std::set<int> columns_written(int y) const {
    std::set<int> columns;
    for (int x = 0; x < 320; ++x)
      if (rows.machine.pc.read_pixel(x, y) != kUntouched) columns.insert(x);
    return columns;
  }
  Rows rows;
};

std::set<int> range(int first, int last) {
  std::set<int> out;
  for (int x = first; x <= last; ++x) out.insert(x);
  return out;
}

TEST(DrawTextRow, WritesTheColumnsOfTheCellsOnTheScreen) {
  struct Case {
    int16_t x0;
    std::set<int> columns;
  };
  const Case cases[] = {
      {0, range(1, 319)}, {-16, range(1, 304)}, {305, range(306, 319)}, {320, {}}, {-320, {}},
      {-319, {0, 1}},     {5000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "x0 " << c.x0);
    DrawnRow drawn;
    draw_text_row(*drawn.rows.note, c.x0, 2, 1, 20, 96);
    for (int y : {16, 31}) EXPECT_EQ(drawn.columns_written(y), c.columns);
    EXPECT_TRUE(drawn.columns_written(15).empty());
    EXPECT_TRUE(drawn.columns_written(32).empty());
  }
}

TEST(DrawTextRow, PixelsComeFromTheCellsSlotPlusTheColourBase) {
  DrawnRow drawn;
  Note& note = *drawn.rows.note;
  const Machine& pc = drawn.rows.machine.pc;
  draw_text_row(note, 0, 1, 1, 20, 96);
  // Cell 1 (slot 1) at columns 1..16, cell 2 (value 0, also slot 1), cell 3 (slot 2).
  for (int gy = 0; gy < 16; ++gy) {
    for (int gx = 1; gx <= 16; ++gx) {
      const int expected = (note.note_pixels[gy * 16 + gx] + 96) & 0xFF;
      ASSERT_EQ(pc.read_pixel(gx, gy), expected);
      ASSERT_EQ(pc.read_pixel(16 + gx, gy), expected);
      ASSERT_EQ(pc.read_pixel(32 + gx, gy), (note.note_pixels[256 + gy * 16 + gx] + 96) & 0xFF);
    }
  }
  EXPECT_EQ(pc.read_pixel(16, 15), 40);
  // Cut at the left edge: column 0 shows the fifteenth pixel of cell 20's row.
  DrawnRow cut;
  draw_text_row(*cut.rows.note, -319, 1, 1, 20, 0);
  EXPECT_EQ(cut.rows.machine.pc.read_pixel(0, 3), cut.rows.note->note_pixels[3 * 16 + 15]);
  EXPECT_EQ(cut.rows.machine.pc.read_pixel(1, 3), cut.rows.note->note_pixels[3 * 16 + 16]);
}

}  // namespace
}  // namespace vrk
