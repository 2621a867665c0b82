// The note document loader, the progress bar and the row colours.
#include <gtest/gtest.h>

#include "note/note.hpp"
#include "note_fixture.hpp"

namespace vrk {
namespace {

using note_testing::fixture_directory;

struct Loaded {
  explicit Loaded(const std::string& directory = fixture_directory()) : machine(directory) { start(); }
  explicit Loaded(const DataFiles& files) : machine(files) { start(); }
  void start() {
    machine.pc.set_screen_mode(ScreenMode::graphics_320x200);
    note = std::make_unique<Note>(machine.pc);
    reset_section_table(*note);
  }
  testing::TestMachine machine;
  std::unique_ptr<Note> note;
};

// Each case reads a page that can only be found by skipping the right records
// from the right section start: its cells, its glyphs and one retrace and one
// bar step per slot prove it was that page.
TEST(LoadNotePage, ReadsThePageOfTheSectionTable) {
  struct Case {
    int section, page;
  };
  for (const Case c : {Case{1, 1}, Case{1, 7}, Case{2, 3}, Case{4, 1}, Case{3, 246}, Case{5, 248}}) {
    SCOPED_TRACE(::testing::Message() << "section " << c.section << " page " << c.page);
    Loaded loaded;
    Note& note = *loaded.note;
    note.section_table[c.section].current_page = static_cast<int16_t>(c.page);
    note.bar_target = 157;
    load_note_page(note, static_cast<int16_t>(c.section));
    const int slots = note_testing::fixture_slots(c.section, c.page);
    for (int n = 1; n <= 200; ++n) ASSERT_EQ(note.note_cells[n], 1 + (n - 1 + c.page) % slots) << "cell " << n;
    for (int k = 1; k <= slots; ++k) {
      const int code = note_testing::fixture_code(c.section, c.page, k);
      EXPECT_EQ(note.note_pixels[(k - 1) * 256 + 1], code);
      EXPECT_EQ(note.note_pixels[(k - 1) * 256 + 256], note_testing::fixture_font_byte(code, 255));
    }
    EXPECT_EQ(loaded.machine.host.retraces, slots);
    EXPECT_EQ(note.bar_pos, slots);
  }
}

TEST(LoadNotePage, MenuRecordIsReadFromPositionOne) {
  Loaded loaded;
  Note& note = *loaded.note;
  note.section_table[1] = Section{1.0f, 1, 1};
  load_note_page(note, 1);
  EXPECT_EQ(note.note_cells[1], 1);
  EXPECT_EQ(note.note_cells[2], 2);
  EXPECT_EQ(note.note_pixels[1], 10);
  EXPECT_EQ(note.note_pixels[2 * 256 + 1], 30);
}

// A page of 3 slots, then one of none: the second reads only its cells, makes
// no bar step and no wait, and slot 3 keeps the first page's glyph.
TEST(LoadNotePage, PageWithoutSlotsKeepsTheEarlierGlyphs) {
  MemoryDataFiles files;
  files.set("fonts16a.fnt", note_testing::fixture_font());
  std::vector<uint8_t> document;
  std::vector<int> threes(200, 3), twos(200, 2);
  const long next = note_testing::put_record(document, 238, {5, 6, 7}, threes);
  note_testing::put_record(document, next, {}, twos);
  files.set("vrknote.dat", document);

  Loaded loaded(files);
  Note& note = *loaded.note;
  load_note_page(note, 1);
  note.section_table[1].current_page = 2;
  note.bar_target = 50;
  const int before = loaded.machine.host.retraces;
  load_note_page(note, 1);
  EXPECT_EQ(loaded.machine.host.retraces, before);
  EXPECT_EQ(note.bar_pos, 0);
  EXPECT_EQ(note.note_cells[1], 2);
  EXPECT_EQ(note.note_cells[200], 2);
  EXPECT_EQ(note.note_pixels[2 * 256 + 1], 7);
}

// 70 slots, codes above 127 and cells above 64: the loader stays inside its
// storage (slot_base lies right behind note_pixels and keeps its values).
TEST(LoadNotePage, DocumentBeyondTheLimitsIsReadAsFarAsItGoes) {
  MemoryDataFiles files;
  files.set("fonts16a.fnt", note_testing::fixture_font());
  std::vector<int> codes(70, 40), cells(200, 64);
  codes[0] = 200;   // wraps below the start of the font: a blank glyph
  codes[63] = 99;   // slot 64, the last one stored
  codes[69] = 120;  // slot 70, not stored
  cells[0] = 65;
  cells[1] = 255;
  std::vector<uint8_t> document;
  note_testing::put_record(document, 238, codes, cells);
  files.set("vrknote.dat", document);

  Loaded loaded(files);
  Note& note = *loaded.note;
  setup_note_palette(note);
  note.bar_target = 157;
  load_note_page(note, 1);
  EXPECT_EQ(loaded.machine.host.retraces, 70);
  EXPECT_EQ(note.bar_pos, 70);
  EXPECT_EQ(note.note_cells[1], 0);
  EXPECT_EQ(note.note_cells[2], 0);
  EXPECT_EQ(note.note_cells[3], 64);  // found after all 70 codes
  for (int m = 1; m <= 256; ++m) ASSERT_EQ(note.note_pixels[m], 0);
  EXPECT_EQ(note.note_pixels[63 * 256 + 1], 99);
  EXPECT_EQ(note.note_pixels[16384], note_testing::fixture_font_byte(99, 255));
  for (int v = 1; v <= 64; ++v) ASSERT_EQ(note.slot_base[v], (v - 1) * 256);
}

TEST(StepBar, GrowsInTheRampAndShrinksToBlack) {
  Loaded loaded;
  Note& note = *loaded.note;
  Machine& pc = loaded.machine.pc;
  note.bar_target = 22;
  for (int i = 0; i < 30; ++i) step_bar(note);
  EXPECT_EQ(note.bar_pos, 22);
  for (int x = 82; x <= 103; ++x) {
    EXPECT_EQ(pc.read_pixel(x, 175), 128 + (x - 82) / 2) << x;
    EXPECT_EQ(pc.read_pixel(x, 180), 128 + (x - 82) / 2) << x;
  }
  EXPECT_EQ(pc.read_pixel(103, 175), 138);
  EXPECT_EQ(pc.read_pixel(104, 175), 0);
  EXPECT_EQ(pc.read_pixel(82, 174), 0);
  EXPECT_EQ(pc.read_pixel(82, 181), 0);

  note.bar_target = 0;
  pc.plot_pixel(104, 177, 99);  // the first column a shrinking step blackens
  for (int i = 0; i < 30; ++i) step_bar(note);
  EXPECT_EQ(note.bar_pos, 0);
  for (int x = 83; x <= 104; ++x) EXPECT_EQ(pc.read_pixel(x, 177), 0) << x;
  EXPECT_EQ(pc.read_pixel(82, 177), 128);
}

TEST(LoadRowColours, ReadsTenBandsOfThePageInSectionOrder) {
  struct Case {
    int section, page;
  };
  for (const Case c : {Case{1, 1}, Case{1, 7}, Case{2, 1}, Case{3, 1}, Case{4, 426}, Case{5, 248}}) {
    SCOPED_TRACE(::testing::Message() << "section " << c.section << " page " << c.page);
    Loaded loaded;
    Note& note = *loaded.note;
    note.section_table[c.section].current_page = static_cast<int16_t>(c.page);
    load_row_colours(note, static_cast<int16_t>(c.section));
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(note.row_colour[k], 16 * note_testing::fixture_band(c.section, c.page, k));
  }
}

TEST(PageBarTarget, IsTheShareReadOf157Columns) {
  struct Case {
    int section, page, target;
  };
  for (const Case c : {Case{1, 1, 22}, Case{1, 7, 157}, Case{2, 1, 2}, Case{2, 29, 69}, Case{3, 1, 1}, Case{4, 1, 0},
                       Case{4, 426, 157}}) {
    Loaded loaded;
    loaded.note->section_table[c.section].current_page = static_cast<int16_t>(c.page);
    EXPECT_EQ(page_bar_target(*loaded.note, static_cast<int16_t>(c.section)), c.target)
        << "section " << c.section << " page " << c.page;
  }
}

}  // namespace
}  // namespace vrk
