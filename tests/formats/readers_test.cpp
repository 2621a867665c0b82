#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "common/formats.hpp"
#include "support/test_support.hpp"

namespace vrk {
namespace {

using Bytes = std::vector<uint8_t>;

// A font whose every byte tells where it came from: glyph g, 1-based position n within it.
int font_byte(int code, int n) { return (code * 37 + n * 3) & 0xFF; }

Bytes make_font() {
  Bytes font(256 * 256);
  for (int code = 0; code < 256; ++code)
    for (int n = 1; n <= 256; ++n)
      font[static_cast<size_t>(code * 256 + n - 1)] = static_cast<uint8_t>(font_byte(code, n));
  return font;
}

// One text-page record: L, the codes, then the 200 grid bytes (0 unless set).
struct Record {
  Bytes codes;
  Bytes grid = Bytes(200, 0);
  void set(int row, int cell, int slot) {
    grid[static_cast<size_t>((row - 1) * 20 + cell - 1)] = static_cast<uint8_t>(slot);
  }
};

Bytes make_pages(const std::vector<Record>& records) {
  Bytes file;
  for (const Record& record : records) {
    file.push_back(static_cast<uint8_t>(record.codes.size()));
    file.insert(file.end(), record.codes.begin(), record.codes.end());
    file.insert(file.end(), record.grid.begin(), record.grid.end());
  }
  return file;
}

// A machine whose data files are the test font and `pages`.
struct PageFixture {
  explicit PageFixture(const Bytes& pages) {
    files.set("fonts16a.fnt", make_font());
    files.set("mrvtext1.dat", pages);
    machine = std::make_unique<testing::TestMachine>(files);
  }
  MemoryDataFiles files;
  std::unique_ptr<testing::TestMachine> machine;
  GlyphStore glyph_store;
  PageLayout page_layout;
  void load(int record) { load_text_page(machine->pc, glyph_store, page_layout, record); }
};

void expect_glyph(const GlyphStore& store, int slot, int code) {
  for (int y = 1; y <= 16; ++y)
    for (int x = 1; x <= 16; ++x)
      ASSERT_EQ(store(slot, x, y), font_byte(code, (y - 1) * 16 + x)) << "slot " << slot << " x " << x << " y " << y;
}

TEST(LoadTextPage, FindsEachRecordByItsCountByteAndFillsSlotsAndGrid) {
  Record first{{10, 20}};
  first.set(1, 1, 2);
  Record second{{}};
  second.set(10, 20, 0);
  Record third{{126, 0, 62}};
  third.set(1, 1, 3);
  third.set(10, 20, 1);
  third.set(5, 7, 2);
  PageFixture fixture(make_pages({first, second, third}));

  fixture.load(3);
  expect_glyph(fixture.glyph_store, 1, 126);
  expect_glyph(fixture.glyph_store, 2, 0);
  expect_glyph(fixture.glyph_store, 3, 62);
  EXPECT_EQ(fixture.page_layout(1, 1), 3);
  EXPECT_EQ(fixture.page_layout(10, 20), 1);
  EXPECT_EQ(fixture.page_layout(5, 7), 2);
  EXPECT_EQ(fixture.page_layout(5, 8), 0);

  fixture.load(1);
  expect_glyph(fixture.glyph_store, 1, 10);
  expect_glyph(fixture.glyph_store, 2, 20);
  EXPECT_EQ(fixture.page_layout(1, 1), 2);
  EXPECT_EQ(fixture.page_layout(10, 20), 0);
  // Slot 3 above the new L keeps record 3's glyph; slot 0 and index 0 stay blank.
  expect_glyph(fixture.glyph_store, 3, 62);
  for (int x = 0; x <= 16; ++x)
    for (int y = 0; y <= 16; ++y) ASSERT_EQ(fixture.glyph_store(0, x, y), 0);
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(fixture.glyph_store(s, 0, 5), 0);
  EXPECT_EQ(fixture.page_layout(0, 0), 0);
}

TEST(LoadTextPage, RecordWithNoSlotsReadsOnlyItsGrid) {
  PageFixture fixture(make_pages({Record{{1, 2, 3}}, Record{{}}}));
  fixture.load(1);
  fixture.page_layout(3, 3) = 9;
  fixture.load(2);
  EXPECT_EQ(fixture.page_layout(3, 3), 0);
  for (int s = 1; s <= 3; ++s) expect_glyph(fixture.glyph_store, s, s);
}

TEST(LoadTextPage, MissingFilesGiveBlankPages) {
  const MemoryDataFiles no_files;
  testing::TestMachine machine(no_files);
  GlyphStore glyph_store;
  PageLayout page_layout;
  page_layout(4, 4) = 7;
  load_text_page(machine.pc, glyph_store, page_layout, 3);
  EXPECT_EQ(page_layout(4, 4), 0);
  EXPECT_EQ(glyph_store(1, 1, 1), 0);
}

// Every kind of record that breaks a limit is refused with a message naming the
// file and the limit, before glyph_store or page_layout is touched.
TEST(LoadTextPage, RefusesRecordsThatBreakALimit) {
  struct Case {
    const char* what;
    Bytes pages;
    int record;
    const char* message;
  };
  Record too_many{Bytes(65, 1)};
  Record code_127{{5, 127}};
  Record grid_over_l{{5, 6}};
  grid_over_l.set(3, 4, 3);
  Record big_l{Bytes(255, 0)};
  big_l.codes.resize(64);                // L = 64 records: 265 bytes each
  std::vector<Record> many(124, big_l);  // 124 * 265 = 32860: record 124 ends past 32767
  const std::vector<Case> cases = {
      {"L over 64", make_pages({too_many}), 1, "mrvtext1.dat: record 1 has 65 glyph slots, more than the 64"},
      {"glyph code 127", make_pages({Record{{1}}, code_127}), 2,
       "mrvtext1.dat: record 2 slot 2 names glyph 127, beyond the last reachable glyph 126"},
      {"grid value over L", make_pages({grid_over_l}), 1,
       "mrvtext1.dat: record 1 row 3 cell 4 shows slot 3, beyond its 2 slots"},
      {"record ends past 32767", make_pages(many), 124, "mrvtext1.dat: record 124 ends at position 32860"},
      {"record starts past 32767", make_pages(many), 125, "mrvtext1.dat: record 125 starts at position 32861"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageFixture fixture(c.pages);
    fixture.glyph_store(1, 1, 1) = 99;
    fixture.page_layout(1, 1) = 98;
    try {
      fixture.load(c.record);
      ADD_FAILURE() << "accepted";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.message.rfind(c.message, 0), 0u) << error.message;
    }
    EXPECT_EQ(fixture.glyph_store(1, 1, 1), 99);
    EXPECT_EQ(fixture.page_layout(1, 1), 98);
  }
  // The last record that fits is read: record 123 ends at 32595.
  PageFixture fits(make_pages(many));
  fits.load(123);
  EXPECT_EQ(fits.page_layout(10, 20), 0);
}

TEST(RenderLayoutRow, CopiesCellsIntoTheBandAndLeavesTheFirstRowsAlone) {
  GlyphStore glyph_store;
  PageLayout page_layout;
  for (int x = 1; x <= 16; ++x)
    for (int y = 1; y <= 16; ++y) glyph_store(1, x, y) = static_cast<int16_t>(x + 16 * y);
  for (int i = 1; i <= 20; ++i) page_layout(7, i) = 1;
  page_layout(7, 3) = 0;  // blank cell
  WorkBuffer work_buffer;
  work_buffer.fill(-1);
  render_layout_row(glyph_store, page_layout, work_buffer, 7, 2);
  EXPECT_EQ(work_buffer[16000], 16 + 16 * 16);  // band 2, cell 20, glyph row 16, column 16
  EXPECT_EQ(work_buffer[640 + 5120 * 2 + 1], 1 + 16);
  for (int n = 0; n <= 640 + 5120 * 2; ++n) ASSERT_EQ(work_buffer[n], -1) << n;
  // Cell 3 is blank: glyph row j lands on buffer row 16*band + j + 1, columns 33..48.
  for (int j = 1; j <= 16; ++j)
    for (int x = 33; x <= 48; ++x) ASSERT_EQ(work_buffer[320 * (32 + j + 1) + x], 0);
  EXPECT_EQ(work_buffer[16001], -1);

  render_layout_row(glyph_store, page_layout, work_buffer, 7, 0);
  EXPECT_EQ(work_buffer[641], 17);
  for (int n = 0; n <= 640; ++n) ASSERT_EQ(work_buffer[n], -1) << n;
}

TEST(LoadDigitGlyphs, TakesGlyph62ForZeroAnd53To61ForOneToNine) {
  MemoryDataFiles files;
  files.set("fonts16a.fnt", make_font());
  testing::TestMachine machine(files);
  DigitGlyphs digits;
  load_digit_glyphs(machine.pc, digits);
  for (int d = 0; d <= 9; ++d) {
    const int code = d == 0 ? 62 : 52 + d;
    for (int n = 1; n <= 256; ++n) ASSERT_EQ(digits[256 * d + n - 1], font_byte(code, n)) << d << " " << n;
  }
}

TEST(LoadPaletteFile, WritesAllEntriesAndKeepsTheLowSixBits) {
  MemoryDataFiles files;
  Bytes palette(768, 0);
  palette[15] = 63;                // entry 5 pure red
  palette[3 * 200 + 1] = 64 + 10;  // too large: the DAC keeps 10
  palette[3 * 255 + 2] = 255;      // 63
  files.set("full.pal", palette);
  files.set("short.pal", Bytes{1, 2, 3, 4});
  testing::TestMachine machine(files);
  load_palette_file(machine.pc, "full.pal");
  int r, g, b;
  machine.pc.read_dac_entry(5, r, g, b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{63, 0, 0}));
  machine.pc.read_dac_entry(200, r, g, b);
  EXPECT_EQ(g, 10);
  machine.pc.read_dac_entry(255, r, g, b);
  EXPECT_EQ(b, 63);

  // A short file reads as far as it goes; every position past its end is 0.
  load_palette_file(machine.pc, "short.pal");
  machine.pc.read_dac_entry(0, r, g, b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{1, 2, 3}));
  machine.pc.read_dac_entry(1, r, g, b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{4, 0, 0}));
  machine.pc.read_dac_entry(5, r, g, b);
  EXPECT_EQ(r, 0);
}

Bytes make_sprite(int width, int height, int (*pixel)(int x, int y)) {
  Bytes file{static_cast<uint8_t>(width), static_cast<uint8_t>(height)};
  for (int y = 1; y <= height; ++y)
    for (int x = 1; x <= width; ++x) file.push_back(static_cast<uint8_t>(pixel(x, y)));
  return file;
}

int sum_of_all(const SpriteImage& image) {
  int sum = 0;
  for (int x = 0; x <= image.last_column(); ++x)
    for (int y = 0; y <= image.last_row(); ++y) sum += image(x, y);
  return sum;
}

TEST(LoadSpriteFile, FillsColumnsOneToWOfRowsOneToH) {
  MemoryDataFiles files;
  files.set("two.spr", Bytes{2, 1, 7, 9});
  files.set("big.spr", make_sprite(80, 100, [](int x, int y) { return (x + y) % 200 + 1; }));
  testing::TestMachine machine(files);

  SpriteImage image(80, 100);
  load_sprite_file(machine.pc, image, "two.spr");
  EXPECT_EQ(image(1, 1), 7);
  EXPECT_EQ(image(2, 1), 9);
  EXPECT_EQ(sum_of_all(image), 16);

  // A smaller image loaded over a larger one overwrites only its own pixels.
  load_sprite_file(machine.pc, image, "big.spr");
  load_sprite_file(machine.pc, image, "two.spr");
  EXPECT_EQ(image(2, 1), 9);
  EXPECT_EQ(image(3, 1), 5);
  EXPECT_EQ(image(1, 2), 4);
  EXPECT_EQ(image(80, 100), 181);
  EXPECT_EQ(image(0, 5), 0);

  SpriteImage empty(80, 100);
  load_sprite_file(machine.pc, empty, "missing.spr");
  EXPECT_EQ(sum_of_all(empty), 0);
}

// Sprites that break a limit are read as far as they go: clipped to the array
// the scene created and to the pixels whose 16-bit position stays within 32767.
TEST(LoadSpriteFile, ClipsFilesBeyondTheArrayOrThePositionLimit) {
  MemoryDataFiles files;
  files.set("wide.spr", make_sprite(100, 3, [](int x, int y) { return x + y; }));
  files.set("tall.spr", make_sprite(3, 120, [](int x, int y) { return x + y; }));
  // 255 x 255 pixels: pixel n = 32765 (row 129, column 125) is the last one reachable.
  files.set("huge.spr", make_sprite(255, 255, [](int x, int y) { return y == 129 ? x : 1; }));
  testing::TestMachine machine(files);

  SpriteImage wide(80, 100);
  load_sprite_file(machine.pc, wide, "wide.spr");
  EXPECT_EQ(wide(80, 3), 83);
  EXPECT_EQ(wide(1, 4), 0);  // the pixels beyond column 80 did not spill into the next row

  SpriteImage tall(80, 100);
  load_sprite_file(machine.pc, tall, "tall.spr");
  EXPECT_EQ(tall(3, 100), 103);
  EXPECT_EQ(tall(4, 1), 0);

  SpriteImage huge(255, 255);
  load_sprite_file(machine.pc, huge, "huge.spr");
  EXPECT_EQ(huge(125, 129), 125);
  EXPECT_EQ(huge(126, 129), 0);
  EXPECT_EQ(huge(1, 130), 0);
  EXPECT_EQ(huge(255, 128), 1);
}

}  // namespace
}  // namespace vrk
