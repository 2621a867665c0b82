// The data files the build makes: their limits, their looks where a test can
// judge them, byte-for-byte rebuilds, and the tools' refusal of bad sources.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/formats.hpp"
#include "tools/font/font_compiler.hpp"
#include "tools/pages/page_compiler.hpp"
#include "support/test_support.hpp"

namespace vrk {
namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened reads as an empty vector.
Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string data_path(const std::string& name) { return std::string(vrk::testing::kDataDir) + "/" + name; }
std::string tool_path(const std::string& name) { return std::string(vrk::testing::kBinaryDir) + "/tools/" + name; }
std::string source_path(const std::string& name) { return std::string(vrk::testing::kSourceDir) + "/" + name; }

// Runs a command line; returns its exit status and what it wrote on stderr.
int run(const std::string& command, std::string& errors) {
  // Stderr goes to a file in a fresh temporary directory. A command killed by a signal reports -1
  // rather than an exit status.
  const std::string errors_path = testing::make_temporary_directory() + "/stderr.txt";
  const int status = std::system((command + " 2> " + errors_path).c_str());
  const Bytes text = read_file(errors_path);
  errors.assign(text.begin(), text.end());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 65536 bytes are 256 glyphs of 16x16 levels. `ink` counts the levels of 4 or more in one glyph:
// code 0 must have none, codes 1..126 some, and codes 127..255 none.
TEST(FontFile, HoldsLevelsUpTo15InCodes0To126Only) {
  const Bytes font = read_file(data_path("fonts16a.fnt"));
  ASSERT_EQ(font.size(), 65536u);
  for (size_t i = 0; i < font.size(); ++i) ASSERT_LE(font[i], 15) << "offset " << i;
  auto ink = [&](int code) {
    int count = 0;
    for (int n = 0; n < 256; ++n) count += font[static_cast<size_t>(code * 256 + n)] >= 4;
    return count;
  };
  EXPECT_EQ(ink(0), 0);
  for (int code = 1; code <= 126; ++code) EXPECT_GT(ink(code), 0) << "glyph " << code << " is blank";
  for (int code = 127; code <= 255; ++code) EXPECT_EQ(ink(code), 0) << "glyph " << code;
}

// Glyph pixels are addressed from 1 to 16 on each side. Bold here means at least 60 of the 256
// pixels are inked.
TEST(TextPageFile, TitleRecordFillsEveryPieceTheIntroMoves) {
  testing::TestMachine machine;
  GlyphStore glyph_store;
  PageLayout page_layout;
  load_text_page(machine.pc, glyph_store, page_layout, 1);
  // Slot 1 is the glyph that wanders through the fire: a bold mark, not a dot.
  int ink = 0;
  for (int x = 1; x <= 16; ++x)
    for (int y = 1; y <= 16; ++y) ink += glyph_store(1, x, y) >= 4;
  EXPECT_GE(ink, 60);
  struct Piece {
    int row, first, last;
  };
  // Each piece is a row and a cell range counted from 1, and it must have at least one non-empty
  // cell.
  const Piece pieces[] = {{1, 1, 7}, {1, 8, 11}, {1, 12, 12}, {1, 13, 17}, {2, 1, 6},  {2, 7, 17},
                          {3, 1, 8}, {3, 9, 15}, {4, 1, 7},   {4, 8, 8},   {4, 9, 14}, {4, 15, 20}};
  for (const Piece& piece : pieces) {
    int filled = 0;
    for (int cell = piece.first; cell <= piece.last; ++cell) filled += page_layout(piece.row, cell) != 0;
    EXPECT_GT(filled, 0) << "row " << piece.row << " cells " << piece.first << ".." << piece.last;
  }
}

TEST(TextPageFile, EveryZoomingPageHasThreeLinesOfText) {
  testing::TestMachine machine;
  GlyphStore glyph_store;
  PageLayout page_layout;
  // `records` and `first_rows` list the eight pages. Page 2, for example, uses rows 8 to 10 of
  // record 1.
  const int records[8] = {1, 1, 2, 2, 2, 3, 3, 3};
  const int first_rows[8] = {4, 7, 0, 3, 6, 0, 3, 6};
  for (int page = 0; page < 8; ++page) {
    load_text_page(machine.pc, glyph_store, page_layout, records[page]);
    for (int row = first_rows[page] + 1; row <= first_rows[page] + 3; ++row) {
      int filled = 0;
      for (int cell = 1; cell <= 20; ++cell) filled += page_layout(row, cell) != 0;
      EXPECT_GT(filled, 0) << "page " << page + 1 << " row " << row;
    }
  }
}

struct PictureFiles {
  const char* sprite;
  const char* palette;
  int width, height;
  // `first_colour` and `last_colour` bound the pixel values. When `first_colour` is 2, pixels 0
  // and 1 are transparent and are only counted.
  int first_colour, last_colour;  // pixels 0 and 1 aside when first_colour is 2
};
const PictureFiles kPictures[] = {{"nocturna.spr", "nocturna.pal", 160, 200, 0, 255},
                                  {"zandrel0.spr", "zandrel.pal", 80, 100, 2, 63}};

TEST(PictureFiles, KeepToTheirScenesLimits) {
  for (const PictureFiles& picture : kPictures) {
    SCOPED_TRACE(picture.sprite);
    const Bytes palette = read_file(data_path(picture.palette));
    ASSERT_EQ(palette.size(), 768u);
    for (uint8_t component : palette) ASSERT_LE(component, 63);
    const Bytes sprite = read_file(data_path(picture.sprite));
    // A sprite is a width byte, a height byte and width*height pixels, so nocturna.spr is
    // 2+160*200 = 32002 bytes.
    ASSERT_EQ(sprite.size(), 2u + static_cast<size_t>(picture.width * picture.height));
    EXPECT_EQ(sprite[0], picture.width);
    EXPECT_EQ(sprite[1], picture.height);
    int transparent = 0;
    for (size_t i = 2; i < sprite.size(); ++i) {
      const int pixel = sprite[i];
      if (picture.first_colour == 2 && pixel <= 1) {
        ++transparent;
        continue;
      }
      ASSERT_GE(pixel, picture.first_colour);
      ASSERT_LE(pixel, picture.last_colour);
    }
    if (picture.first_colour == 2) {
      // The transparent share must lie strictly between 10% and 90% of the pixels.
      EXPECT_GT(transparent, picture.width * picture.height / 10);
      EXPECT_LT(transparent, picture.width * picture.height * 9 / 10);
    }
  }
}

// Seamless tiling: the colour change across the wrap-around seam is no larger
// than the typical change between neighbouring columns (rows) inside the image.
TEST(PictureFiles, TileWithoutVisibleSeams) {
  for (const PictureFiles& picture : kPictures) {
    SCOPED_TRACE(picture.sprite);
    const Bytes palette = read_file(data_path(picture.palette));
    const Bytes sprite = read_file(data_path(picture.sprite));
    const int w = picture.width, h = picture.height;
    // Brightness is the sum of the three six-bit components, so it ranges from 0 to 189.
    auto light = [&](int x, int y) {
      const int p = sprite[static_cast<size_t>(2 + y * w + x)];
      return palette[static_cast<size_t>(3 * p)] + palette[static_cast<size_t>(3 * p + 1)] +
             palette[static_cast<size_t>(3 * p + 2)];
    };
    auto column_step = [&](int a, int b) {
      double sum = 0;
      for (int y = 0; y < h; ++y) sum += std::abs(light(a, y) - light(b, y));
      return sum / h;
    };
    auto row_step = [&](int a, int b) {
      double sum = 0;
      for (int x = 0; x < w; ++x) sum += std::abs(light(x, a) - light(x, b));
      return sum / w;
    };
    double inside_columns = 0, inside_rows = 0;
    // These are averages of the mean step over all neighbouring column pairs and row pairs. The
    // wrap-around seam may be at most 1.5 times that average.
    for (int x = 0; x + 1 < w; ++x) inside_columns += column_step(x, x + 1) / (w - 1);
    for (int y = 0; y + 1 < h; ++y) inside_rows += row_step(y, y + 1) / (h - 1);
    EXPECT_LE(column_step(w - 1, 0), 1.5 * inside_columns);
    EXPECT_LE(row_step(h - 1, 0), 1.5 * inside_rows);
  }
}

// Each tool rebuilds its file into a temporary directory, and the result must match the built data
// file byte for byte.
TEST(DataTools, RebuildTheSameBytes) {
  const std::string directory = testing::make_temporary_directory();
  std::string errors;
  ASSERT_EQ(
      run(tool_path("make_font") + " " + source_path("data/font/fonts16a.txt") + " " + directory + "/fonts16a.fnt",
          errors),
      0)
      << errors;
  ASSERT_EQ(run(tool_path("make_text_pages") + " " + source_path("data/pages/mrvtext1.txt") + " " + directory +
                    "/mrvtext1.dat",
                errors),
            0)
      << errors;
  ASSERT_EQ(run(tool_path("paint_pictures") + " " + directory, errors), 0) << errors;
  for (const char* name :
       {"fonts16a.fnt", "mrvtext1.dat", "nocturna.spr", "nocturna.pal", "zandrel0.spr", "zandrel.pal"}) {
    EXPECT_EQ(read_file(directory + "/" + name), read_file(data_path(name))) << name;
  }
}

TEST(DataTools, PreviewDrawsEveryDataFile) {
  const std::string directory = testing::make_temporary_directory();
  std::string errors;
  ASSERT_EQ(run(tool_path("preview_data") + " " + vrk::testing::kDataDir + " " + directory, errors), 0) << errors;
  EXPECT_EQ(errors, "");
  for (const char* name : {"font.png", "title.png", "pages.png", "nocturna.png", "zandrel.png"}) {
    const Bytes png = read_file(directory + "/" + name);
    ASSERT_GT(png.size(), 8u) << name;
    // Byte 1 of a PNG signature is 'P'.
    EXPECT_EQ(png[1], 'P') << name;
  }
}

std::string glyph_block(int code, const std::string& row) {
  std::string text = "glyph " + std::to_string(code) + " test\n";
  for (int r = 0; r < 16; ++r) text += row + "\n";
  return text;
}

// A record header followed by the given rows, one per line.
std::string page_record(int number, const std::vector<std::string>& rows) {
  std::string text = "record " + std::to_string(number) + "\n";
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// Compiles a source held in memory; a refusal comes back as "source.txt:LINE: message".
Bytes compile(const tools::Compiler& compiler, const std::string& text, std::string& refusal) {
  // The source is named "source.txt", so every refusal starts with that name and a line number.
  tools::SourceFile source("source.txt", text);
  try {
    const std::vector<unsigned char> bytes = compiler(source);
    return Bytes(bytes.begin(), bytes.end());
  } catch (const tools::SourceError& error) {
    refusal = source.describe(error);
    return {};
  }
}

// Small sources compile to exactly the bytes the formats give.
TEST(DataTools, CompileSmallSources) {
  // '.' is level 0, and '1', 'F' and 'a' give 1, 15 and 10. Glyph 62 starts at 62*256, and row 1,
  // column 14 is 16+14 further on. The whole font then sums to 1+15+10 = 26.
  std::string font_source = "# comment\n\nglyph 62 zero\n";
  font_source += "1...............\n..............F.\n";
  for (int r = 2; r < 15; ++r) font_source += "................\n";
  font_source += "...............a\n";
  std::string refusal;
  const Bytes font = compile(tools::compile_font, font_source, refusal);
  ASSERT_EQ(refusal, "");
  ASSERT_EQ(font.size(), 65536u);
  EXPECT_EQ(font[62 * 256], 1);
  EXPECT_EQ(font[62 * 256 + 16 + 14], 15);
  EXPECT_EQ(font[62 * 256 + 255], 10);
  int sum = 0;
  for (uint8_t level : font) sum += level;
  EXPECT_EQ(sum, 26);

  std::string pages = "record 1\nfirst \xe2\x9c\xb9\n|Ab A                | a comment\n";
  for (int r = 1; r < 10; ++r) pages += "|                    |\n";
  pages += "record 2\n|                   0|\n";
  for (int r = 1; r < 10; ++r) pages += "|                    |\n";
  // A record is its glyph count, that many glyph codes, then 200 slot bytes for 10 rows of 20
  // cells. The first row reads 2,3,0,2: A is slot 2, b is slot 3, and a blank is 0.
  Bytes expected = {3, 126, 1, 28, 2, 3, 0, 2};  // slot 1 the star, then A and b as they first appear
  expected.resize(1 + 3 + 200, 0);
  expected.push_back(1);  // record 2: L = 1, the digit 0 (code 62)
  expected.push_back(62);
  expected.resize(expected.size() + 200, 0);
  // In record 2 only the last cell of the first row, index 19, uses slot 1.
  expected[expected.size() - 200 + 19] = 1;
  EXPECT_EQ(compile(tools::compile_text_pages, pages, refusal), expected);
  EXPECT_EQ(refusal, "");
}

// A source that breaks a limit is refused with its file, line and the limit.
TEST(DataTools, RefuseSourcesThatBreakALimit) {
  const std::string blank_row = "|                    |";
  std::vector<std::string> rows(10, blank_row);
  // 64 different glyphs (the most a record may have), and 65.
  std::vector<std::string> full = rows;
  // The four rows hold 20+20+20+4 = 64 different characters. Adding ':' in `crowded` makes 65.
  full[0] = "|ABCDEFGHIJKLMNOPQRST|";
  full[1] = "|UVWXYZabcdefghijklmn|";
  full[2] = "|opqrstuvwxyz12345678|";
  full[3] = "|90.,                |";
  std::vector<std::string> crowded = full;
  crowded[3] = "|90.,:               |";
  std::vector<std::string> unknown = rows;
  unknown[4] = "|  caf\xc3\xa9              |";
  std::vector<std::string> short_row = rows;
  short_row[2] = "|  too short  |";
  // Records of 265 bytes each: record 124 would end at position 32860.
  std::string many_records;
  for (int k = 1; k <= 124; ++k) many_records += page_record(k, full);

  struct Case {
    const char* what;
    const char* tool;
    std::string source;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"font code 127", "make_font", glyph_block(127, "................"), ":1: glyph code 127 is outside 0..126"},
      {"font level letter", "make_font", glyph_block(5, "...........G...."), ":2: pixel 12 is 'G', not a level"},
      {"font short row", "make_font", glyph_block(5, "..............."), ":2: row has 15 pixels, needs 16"},
      {"font code twice", "make_font", glyph_block(5, "................") + glyph_block(5, "................"),
       ":18: glyph 5 is given twice"},
      {"font cut short", "make_font", "glyph 9 x\n................\n", ":3: glyph 9 ends after 1 rows, needs 16"},
      {"65 glyphs", "make_text_pages", page_record(1, crowded), ":5: record needs more than 64 different glyphs"},
      {"character without glyph", "make_text_pages", page_record(1, unknown), ":6: cell 6: '\xc3\xa9' has no glyph"},
      {"row not 20 cells", "make_text_pages", page_record(1, short_row), ":4: row must be \"|\" + 20 cells + \"|\""},
      {"nine rows", "make_text_pages", page_record(1, std::vector<std::string>(9, blank_row)),
       ":10: last record has only 9 rows, needs 10"},
      {"past 32767", "make_text_pages", many_records, ":1354: record ends at position 32860, beyond 32767"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string refusal;
    compile(c.tool == std::string("make_font") ? tools::Compiler(tools::compile_font)
                                               : tools::Compiler(tools::compile_text_pages),
            c.source, refusal);
    // `rfind` at position 0 returns 0 only when the refusal starts with "source.txt" and the
    // expected line and message.
    EXPECT_EQ(refusal.rfind(std::string("source.txt") + c.message, 0), 0u) << refusal;
  }
}

// The programs print the refusal with the source's path and end with status 1.
TEST(DataTools, ProgramsReportARefusalWithTheSourcePath) {
  const std::string directory = testing::make_temporary_directory();
  const std::string source = directory + "/source.txt";
  std::ofstream(source) << "glyph 127 x\n";
  for (const char* tool : {"make_font", "make_text_pages"}) {
    std::string errors;
    EXPECT_EQ(run(tool_path(tool) + " " + source + " " + directory + "/out.bin", errors), 1) << tool;
    EXPECT_EQ(errors.rfind(source + ":1: ", 0), 0u) << errors;
    EXPECT_FALSE(std::filesystem::exists(directory + "/out.bin"));
  }
  std::string errors;
  EXPECT_EQ(run(tool_path("make_font") + " " + source, errors), 2);
  EXPECT_EQ(errors, "usage: make_font SOURCE OUTPUT\n");
}

}  // namespace
}  // namespace vrk
