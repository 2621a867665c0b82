// The note document compiler on small documents: the record layout it writes,
// how it pads sections to their budgets, and the sources it refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/test_support.hpp"
#include "tools/note/note_document.hpp"

namespace vrk::note_document {
namespace {

// A small document: the menu record (L = 8), then section 2 (one page, 8
// slots), then section 1 (two pages, no budget). Section 2 lies first in the
// file, as sections 4 and 3 do in the reader's document.
DocumentShape small_shape() {
  DocumentShape shape;
  shape.menu_slots = 8;
  shape.menu_bands = {1, 0, 4, 2, 3, 6, 0, 0, 0, 2};
  shape.sections_in_file = {{2, "Two", 1, 8, 210}, {1, "One", 2, -1, 419}};
  return shape;
}

struct Sources {
  std::string menu = "=== menu\n1|Go\n0|\n4|1 One\n";
  std::string one = "# first section\n=== a\n2|Hello, hello\n0|\n\n=== b\n5|ab | ba" + std::string(20, ' ') + "\n";
  std::string two = "=== only\n3|Tee\n";
  std::vector<SourceFile> files() const {
    return {{"0-menu.txt", 0, menu}, {"1-one.txt", 1, one}, {"2-two.txt", 2, two}};
  }
};

long read_l(const std::vector<uint8_t>& document, long position) { return document[static_cast<size_t>(position - 1)]; }

TEST(NoteCompiler, WritesRecordsAtTheirPositionsWithBlankSlotOneAndPadding) {
  CompiledDocument compiled;
  std::vector<std::string> errors;
  ASSERT_TRUE(compile_document(Sources{}.files(), small_shape(), compiled, errors)) << errors[0];
  const std::vector<uint8_t>& document = compiled.document;

  // Menu: "Go", "1", "O", "n", "e" after the blank slot, padded to 8 with code 0.
  EXPECT_EQ(read_l(document, 1), 8);
  EXPECT_EQ(std::vector<uint8_t>(document.begin() + 1, document.begin() + 9),
            (std::vector<uint8_t>{0, 7, 41, 53, 15, 40, 31, 0}));

  // Section 2 at 210: "Tee" needs 3 slots, padded to its budget of 8.
  EXPECT_EQ(read_l(document, 210), 8);
  const size_t cells2 = 210 + 8;       // 0-based offset of its first cell
  EXPECT_EQ(document[cells2 + 0], 2);  // T
  EXPECT_EQ(document[cells2 + 1], 3);  // e
  EXPECT_EQ(document[cells2 + 2], 3);  // e again: the same slot
  EXPECT_EQ(document[cells2 + 3], 1);  // blank cells show slot 1
  EXPECT_EQ(document[cells2 + 199], 1);
  EXPECT_TRUE(std::all_of(document.begin() + 210 + 3, document.begin() + 210 + 8, [](uint8_t c) { return c == 0; }));

  // Section 1 at 419, unpadded: "Hello, hello" = blank H e l o , h; then "ab | ba"
  // with its trailing spaces dropped.
  EXPECT_EQ(read_l(document, 419), 7);
  EXPECT_EQ(document[419 + 7 + 5], 6);  // ',' is slot 6
  const long page_b = 419 + 7 + 201;
  EXPECT_EQ(read_l(document, page_b), 4);
  EXPECT_EQ(std::vector<uint8_t>(document.begin() + page_b, document.begin() + page_b + 4),
            (std::vector<uint8_t>{0, 27, 28, 90}));
  EXPECT_EQ(static_cast<long>(document.size()), page_b + 4 + 200);

  // Colours in section order 1, 2 (not file order), ten per page; missing rows are band 0.
  ASSERT_EQ(compiled.colours.size(), 30u);
  EXPECT_EQ(compiled.colours[0], 2);
  EXPECT_EQ(compiled.colours[10], 5);
  EXPECT_EQ(compiled.colours[20], 3);
  EXPECT_EQ(compiled.colours[21], 0);

  // Figures: words and pad slots per section, the menu first.
  ASSERT_EQ(compiled.figures.size(), 3u);
  EXPECT_EQ(compiled.figures[0].pad_slots, 1);
  EXPECT_EQ(compiled.figures[1].words, 4);  // Hello, hello / ab | ba ("|" is no word)
  EXPECT_EQ(compiled.figures[2].pad_slots, 5);

  // The same sources give the same bytes.
  CompiledDocument again;
  ASSERT_TRUE(compile_document(Sources{}.files(), small_shape(), again, errors));
  EXPECT_EQ(again.document, compiled.document);
  EXPECT_EQ(again.colours, compiled.colours);

  // Sections read beforehand compile to the same bytes; a problem met in
  // reading them makes the compile fail.
  std::map<int, SourceSection> sections;
  for (const SourceFile& source : Sources{}.files())
    sections[source.section] = parse_source(source, small_shape(), errors);
  ASSERT_TRUE(errors.empty()) << errors[0];
  CompiledDocument from_sections;
  ASSERT_TRUE(compile_sections(sections, small_shape(), from_sections, errors));
  EXPECT_EQ(from_sections.document, compiled.document);
  EXPECT_EQ(from_sections.colours, compiled.colours);
  errors = {"1-one.txt:3: a problem met in reading"};
  EXPECT_FALSE(compile_sections(sections, small_shape(), from_sections, errors));
}

TEST(NoteCompiler, RefusesSourcesThatBreakALimitNamingWhere) {
  std::string eleven_rows = "=== a\n";
  for (int row = 0; row < 11; ++row) eleven_rows += "0|x\n";
  eleven_rows += "=== b\n";
  const std::string all_kinds = "=== many\n0|ABCDEFGHIJKLMNOPQRST\n0|UVWXYZabcdefghijklmn\n0|opqrstuvwxyz0123456\n";
  struct Case {
    const char* what;
    std::string Sources::*file;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"row too long", &Sources::one, "=== a\n2|Hello, hello\n0|123456789012345678901\n=== b\n",
       "1-one.txt:3: section 1 (One), page 1, row 2: row is 21 characters long; at most 20 fit "
       "(\"12345678901234567890\" fits)"},
      {"not in the font", &Sources::two, "=== a\n3|ab\n3|\xC3\xA9\n",
       "2-two.txt:3: section 2 (Two), page 1, row 2: the font has no glyph for '\xC3\xA9' (U+00E9) (column 1)"},
      {"tab", &Sources::one, "=== a\n0|a\tb\n=== b\n",
       "1-one.txt:2: section 1 (One), page 1, row 1: the font has no glyph for a tab (column 2)"},
      {"several not in the font, one message", &Sources::one, "=== a\n0|a\tb\xC3\xA9\x01\n=== b\n",
       "row 1: the font has no glyph for a tab (column 2), '\xC3\xA9' (U+00E9) (column 4), control character 1 "
       "(column 5)"},
      {"the first five named", &Sources::one, "=== a\n0|\t\t\t\t\t\t\t\n=== b\n",
       "(column 4), a tab (column 5) and 2 more"},
      {"over budget", &Sources::two, "=== only\n3|abcdefgh\n",
       "section 2 (Two): needs 9 glyph slots, 1 over its budget of 8"},
      {"too many pages", &Sources::one, "=== a\n=== b\n=== c\n",
       "1-one.txt: section 1 (One): has 3 pages; it must have exactly 2 (1 too many)"},
      {"too few pages", &Sources::two, "# nothing yet\n",
       "section 2 (Two): has 0 pages; it must have exactly 1 (1 missing)"},
      {"band", &Sources::one, "=== a\n7|x\n=== b\n", "page 1, row 1: colour band 7 does not exist"},
      {"eleven rows", &Sources::one, eleven_rows,
       "1-one.txt:12: section 1 (One), page 1, row 11: a page has at most 10 rows"},
      {"page over 64 slots", &Sources::one, all_kinds + "0|789.,\n=== b\n",
       "page 1: page needs 65 glyph slots (1 + 64 distinct characters)"},
      {"menu band", &Sources::menu, "=== menu\n1|Go\n2|x\n",
       "menu page, row 2: the reader shows this menu row in band 0 (grey)"},
      {"menu over its slots", &Sources::menu, "=== menu\n1|abcdefgh\n", "menu page: needs 9 glyph slots, 1 over its 8"},
      {"text outside a page", &Sources::two, "3|Tee\n=== only\n",
       "2-two.txt:1: section 2 (Two): text before the first page"},
      {"not a row", &Sources::two, "=== only\nTee\n",
       "2-two.txt:2: section 2 (Two), page 1, row 1: expected a row written \"B|text\""},
  };
  for (const Case& c : cases) {
    Sources sources;
    sources.*c.file = c.text;
    CompiledDocument compiled;
    std::vector<std::string> errors;
    EXPECT_FALSE(compile_document(sources.files(), small_shape(), compiled, errors)) << c.what;
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                            [&](const std::string& e) { return e.find(c.expected) != std::string::npos; }))
        << c.what << ": no message with \"" << c.expected << "\"; first: " << (errors.empty() ? "" : errors[0]);
  }
}

// A file that is no page source gets 40 messages, a count of the rest and
// its page count.
TEST(NoteCompiler, ListsAtMostFortyProblemsOfASource) {
  Sources sources;
  sources.one = std::string(100, '\x01') + "\n";
  for (int line = 0; line < 99; ++line) sources.one += "x\n";
  CompiledDocument compiled;
  std::vector<std::string> errors;
  EXPECT_FALSE(compile_document(sources.files(), small_shape(), compiled, errors));
  ASSERT_EQ(errors.size(), 42u);
  EXPECT_EQ(errors[39].rfind("1-one.txt:40: section 1 (One): text before the first page", 0), 0u) << errors[39];
  EXPECT_EQ(errors[40], "1-one.txt: 60 more problems not listed");
  EXPECT_EQ(errors[41], "1-one.txt: section 1 (One): has 0 pages; it must have exactly 2 (2 missing)");
}

TEST(NoteCompiler, RefusesAMissingSection) {
  std::vector<SourceFile> files = Sources{}.files();
  files.pop_back();
  CompiledDocument compiled;
  std::vector<std::string> errors;
  EXPECT_FALSE(compile_document(files, small_shape(), compiled, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "section 2 (Two): no source file (its source is named 2-*.txt)");
}

TEST(NoteCompiler, PaddingGoesToThePagesWithTheFewestSlots) {
  struct Case {
    std::vector<int> used;
    int pad;
    bool fits;
    std::vector<int> padded;
  };
  const Case cases[] = {
      {{3, 5, 4}, 4, true, {6, 5, 5}},
      {{10, 10}, 0, true, {10, 10}},
      {{64, 60}, 4, true, {64, 64}},
      {{64, 63}, 2, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<int> padded;
    EXPECT_EQ(spread_padding(c.used, c.pad, padded), c.fits);
    if (c.fits) {
      EXPECT_EQ(padded, c.padded);
    }
  }
}

TEST(NoteCompiler, FontCodesFollowTheFontsOrder) {
  const std::pair<char32_t, int> codes[] = {
      {U' ', 0},   {U'A', 1},     {U'Z', 26},      {U'a', 27},       {U'z', 52},      {U'1', 53},
      {U'9', 61},  {U'0', 62},    {U'.', 63},      {U'"', 70},       {U'|', 90},      {U'\\', 94},
      {U'\t', -1}, {U'\x7f', -1}, {U'\u2665', 95}, {U'\u2739', 126}, {U'\u00E9', -1}, {U'\u2666' + 1, -1}};
  for (auto [character, code] : codes) {
    EXPECT_EQ(glyph_code(character), code) << static_cast<uint32_t>(character);
    if (code > 0 && code < 95) {
      EXPECT_EQ(static_cast<char32_t>(glyph_character(code)), character);
    }
  }

  // A symbol, written as the UTF-8 character it shows, takes one cell.
  SourcePage page;
  page.rows = {{1, 0, "\u2665\u2665a"}};
  const EncodedPage encoded = encode_page(page);
  ASSERT_EQ(encoded.used_slots, 3);
  EXPECT_EQ(std::vector<uint8_t>(encoded.slot_codes.begin(), encoded.slot_codes.begin() + 3),
            (std::vector<uint8_t>{0, 95, 27}));
  EXPECT_EQ(std::vector<uint8_t>(encoded.cells.begin(), encoded.cells.begin() + 4), (std::vector<uint8_t>{2, 2, 3, 1}));
}

// The preview draws what the reader shows: band b puts pixel p in palette entry p + 16b.
TEST(NotePreview, DrawsRowsInTheirBandsWithTheFrameBarAndBoxes) {
  const std::array<uint8_t, 768> palette = reader_palette();
  auto entry = [&](int e) { return std::array<int, 3>{palette[e * 3], palette[e * 3 + 1], palette[e * 3 + 2]}; };
  EXPECT_EQ(entry(1), (std::array<int, 3>{1, 1, 1}));
  EXPECT_EQ(entry(15), (std::array<int, 3>{60, 60, 60}));
  EXPECT_EQ(entry(16), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(entry(17), (std::array<int, 3>{1, 0, 0}));
  EXPECT_EQ(entry(63), (std::array<int, 3>{0, 0, 60}));
  EXPECT_EQ(entry(128), (std::array<int, 3>{63, 1, 0}));
  EXPECT_EQ(entry(207), (std::array<int, 3>{63, 62, 0}));
  EXPECT_EQ(entry(220), (std::array<int, 3>{63, 63, 63}));

  // A font whose "A" is solid level 15 and whose digit 0 has one lit corner.
  const std::string folder = vrk::testing::make_temporary_directory();
  {
    std::vector<char> pixels(256 * 256, 0);
    std::fill(pixels.begin() + 1 * 256, pixels.begin() + 2 * 256, 15);
    pixels[62 * 256] = 9;
    std::ofstream(folder + "/fonts16a.fnt", std::ios::binary)
        .write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  }
  const Font font = load_font(folder + "/fonts16a.fnt");
  ASSERT_TRUE(font.from_font_file);
  SourcePage page;
  page.rows = {{1, 3, "A"}, {2, 0, ""}, {3, 1, "                   A"}};
  const std::vector<uint8_t> screen = render_page_screen(encode_page(page), font, 1, 7);
  auto at = [&](int x, int y) { return int{screen[static_cast<size_t>(y * kScreenWidth + x)]}; };
  EXPECT_EQ(at(0, 0), 0);   // column 0 is never drawn at rest
  EXPECT_EQ(at(1, 0), 63);  // "A" in the blue band
  EXPECT_EQ(at(16, 15), 63);
  EXPECT_EQ(at(17, 0), 48);      // a blank cell: pixel 0 in the blue band
  EXPECT_EQ(at(319, 32), 31);    // cell 20 of row 3, red; its 16th column is off the screen
  EXPECT_EQ(at(80, 173), 15);    // the frame
  EXPECT_EQ(at(103, 175), 138);  // page 1 of 7: the bar's 22 columns, the last in 128 + 21 / 2
  EXPECT_EQ(at(104, 175), 0);
  EXPECT_EQ(at(17, 171), 16 + 9);   // page number 001: digit 0 in the red band
  EXPECT_EQ(at(257, 171), 64 + 9);  // page count 007, yellow
  EXPECT_EQ(at(17, 170), 16);
}

// The build runs the compiler with --if-complete: an incomplete document only
// warns, and leaves no files from an earlier build behind.
TEST(NoteCompilerProgram, AnIncompleteDocumentWarnsWithoutFailingTheBuild) {
  const std::string folder = vrk::testing::make_temporary_directory();
  std::filesystem::create_directories(folder + "/sources");
  std::ofstream(folder + "/sources/0-menu.txt") << "=== menu\n1|  The note\n";
  std::ofstream(folder + "/vrknote.dat") << "from an earlier build";
  const std::string command = std::string(vrk::testing::kBinaryDir) + "/note_compiler build " + folder + "/sources " + folder;
  auto run = [&](const std::string& options) {
    const int status = std::system((command + options + " 2>" + folder + "/messages").c_str());
    std::ifstream in(folder + "/messages");
    return std::make_pair(WEXITSTATUS(status), std::string(std::istreambuf_iterator<char>(in), {}));
  };

  auto [refused, refusal] = run("");
  EXPECT_EQ(refused, 1);
  EXPECT_NE(refusal.find("section 1 (Help): no source file"), std::string::npos) << refusal;
  EXPECT_TRUE(std::filesystem::exists(folder + "/vrknote.dat"));

  auto [warned, warnings] = run(" --if-complete");
  EXPECT_EQ(warned, 0);
  EXPECT_NE(warnings.find("warning: section 3 (Tech): no source file"), std::string::npos) << warnings;
  EXPECT_FALSE(std::filesystem::exists(folder + "/vrknote.dat"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/tcolours.dat"));
}

}  // namespace
}  // namespace vrk::note_document
