// The viewers' palette, the opening and closing of the bar frame and the number boxes.
#include <gtest/gtest.h>

#include "note/note.hpp"
#include "note_fixture.hpp"

namespace vrk {
namespace {

// Each test gets a fresh Note on its own TestMachine over the fixture directory. The screen is
// already in 320x200 graphics, the pacing level is chosen by the caller and the section table is
// reset.
struct Panel {
  explicit Panel(int16_t vsync_level = 0) : machine(note_testing::fixture_directory()) {
    machine.pc.set_screen_mode(ScreenMode::graphics_320x200);
    note = std::make_unique<Note>(machine.pc);
    note->pacing.vsync_level = vsync_level;
    reset_section_table(*note);
  }
  testing::TestMachine machine;
  std::unique_ptr<Note> note;
};

TEST(SetupNotePalette, WritesTheRampsAndSlotBases) {
  Panel panel;
  Machine& pc = panel.machine.pc;
  // Entry 0 is preset to 5,6,7 and expected unchanged afterwards, so the palette setup must leave
  // entry 0 alone.
  pc.set_dac_entry(0, 5, 6, 7);
  setup_note_palette(*panel.note);
  struct Entry {
    int index, red, green, blue;
  };
  for (const Entry e :
       {Entry{0, 5, 6, 7}, Entry{1, 1, 1, 1}, Entry{15, 60, 60, 60}, Entry{16, 0, 0, 0}, Entry{17, 1, 0, 0},
        Entry{34, 0, 5, 0}, Entry{63, 0, 0, 60}, Entry{79, 60, 60, 0}, Entry{88, 30, 0, 30}, Entry{111, 0, 60, 60},
        Entry{112, 0, 0, 0}, Entry{128, 63, 1, 0}, Entry{207, 63, 62, 0}, Entry{220, 63, 63, 63}}) {
    int red = -1, green = -1, blue = -1;
    pc.read_dac_entry(e.index, red, green, blue);
    EXPECT_EQ(red, e.red) << "entry " << e.index;
    EXPECT_EQ(green, e.green) << "entry " << e.index;
    EXPECT_EQ(blue, e.blue) << "entry " << e.index;
  }
  // The red channel of entries 1..16 climbs as a grey ramp from 1 to 60. Entry 16 starts the next
  // block at 0.
  const int levels[16] = {1, 5, 9, 14, 18, 22, 26, 30, 35, 39, 43, 47, 51, 56, 60, 0};
  for (int i = 1; i <= 16; ++i) {
    int red = -1, green = -1, blue = -1;
    pc.read_dac_entry(i, red, green, blue);
    EXPECT_EQ(red, levels[i - 1]) << i;
  }
  EXPECT_EQ(panel.note->slot_base[0], 0);
  EXPECT_EQ(panel.note->slot_base[1], 0);
  EXPECT_EQ(panel.note->slot_base[64], 63 * 256);
}

TEST(BarFrame, OpensIn87RetracesAndClosesIn86) {
  for (int16_t level : {int16_t{0}, int16_t{1}, int16_t{2}}) {
    SCOPED_TRACE(::testing::Message() << "level " << level);
    Panel panel(level);
    Machine& pc = panel.machine.pc;
    open_bar_frame(*panel.note);
    // Levels 0 and 1 wait one retrace per opening step, 87 in all. Level 2 never waits, so the
    // count stays 0 while the picture is the same.
    EXPECT_EQ(panel.machine.host.retraces, level < 2 ? 87 : 0);
    for (int y = 170; y <= 185; ++y) {
      for (int x = 76; x <= 244; ++x) {
        const bool outline =
            (x >= 80 && x <= 240 && (y == 173 || y == 182)) || (y >= 173 && y <= 182 && (x == 80 || x == 240));
        ASSERT_EQ(pc.read_pixel(x, y), outline ? 15 : 0) << x << "," << y;
      }
    }
    // The frame loads the digit glyphs too: digit 0 uses glyph 62 and digit 9 uses glyph 61. A
    // fixture glyph's first byte equals its code.
    EXPECT_EQ(panel.note->digit_glyphs[256 * 0], 62);  // the digits came with the frame
    EXPECT_EQ(panel.note->digit_glyphs[256 * 9], 61);

    // A bar stepped toward 100 is on the screen, so the all-zero check after closing shows that
    // the close clears the bar as well as the outline.
    panel.note->bar_target = 100;
    for (int i = 0; i < 100; ++i) step_bar(*panel.note);
    close_bar_frame(*panel.note);
    EXPECT_EQ(panel.machine.host.retraces, level < 2 ? 87 + 86 : 0);
    for (int y = 170; y <= 185; ++y)
      for (int x = 76; x <= 244; ++x) ASSERT_EQ(pc.read_pixel(x, y), 0) << x << "," << y;
  }
}

TEST(RenderPageNumber, WritesThreeDigitsWithLeadingZeros) {
  struct Case {
    int section, which, page;
    int digits[3];
  };
  // A which of 1 shows the section's page count (section 4 has 426 pages, section 2 has 66). A
  // which of 0 shows the current page.
  const Case cases[] = {{4, 1, 1, {4, 2, 6}}, {2, 1, 1, {0, 6, 6}}, {1, 0, 7, {0, 0, 7}}, {3, 0, 105, {1, 0, 5}}};
  for (const Case& c : cases) {
    Panel panel;
    Note& note = *panel.note;
    load_digit_glyphs(panel.machine.pc, note.digit_glyphs);
    note.section_table[c.section].current_page = static_cast<int16_t>(c.page);
    render_page_number(note, static_cast<int16_t>(c.section), static_cast<int16_t>(c.which));
    for (int k = 0; k < 3; ++k) {
      // Digit 0 maps to glyph 62 and digit d maps to 52 + d. For example 4 gives 56.
      const int code = c.digits[k] == 0 ? 62 : 52 + c.digits[k];
      for (int e = 0; e < 16; ++e)
        for (int x = 0; x < 16; ++x)
          ASSERT_EQ(note.number_boxes[1536 * c.which + 384 + 48 * e + 16 * k + x],
                    note_testing::fixture_font_byte(code, 16 * e + x));
    }
    // The bytes just before and just after the 16 digit rows stay 0.
    EXPECT_EQ(note.number_boxes[1536 * c.which + 383], 0);
    EXPECT_EQ(note.number_boxes[1536 * c.which + 384 + 48 * 16], 0);
  }
}

TEST(DrawNumberBox, WritesOnlyTheRowsOnTheScreen) {
  Panel panel;
  Note& note = *panel.note;
  Machine& pc = panel.machine.pc;
  for (int i = 0; i < 3072; ++i) note.number_boxes[i] = 1;
  std::fill(pc.frame_buffer(), pc.frame_buffer() + kFrameBufferShown, 0xEE);
  note.motion[kPageBox].screen = 190;
  note.motion[kCountBox].screen = -30;
  draw_number_box(note, kPageBox);
  draw_number_box(note, kCountBox);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      int expected = 0xEE;
      // The box rows land at screen+1 onward. At 190 only y 191..199 fit. At -30 rows y -29..2
      // fall, so only y 0..2 are kept. Pixel values are 1 plus the box's colour base, 16 or 64.
      if (x >= 17 && x <= 64 && y >= 191) expected = 17;
      if (x >= 257 && x <= 304 && y <= 2) expected = 65;
      ASSERT_EQ(pc.read_pixel(x, y), expected) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace vrk
