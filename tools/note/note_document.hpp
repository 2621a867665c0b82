// The note document compiler: reads the readable page sources (one text file
// per section plus the menu page) and builds vrknote.dat and tcolours.dat, the
// document and row colours that the note readers show. It also draws any page
// as the reader shows it at rest, for previews.
//
// A source file holds pages; a page starts with a line "=== title" and has up
// to ten rows "B|text", B being the row's colour band 0..6 and text at most 20
// characters. docs/note-document.md describes the format in full.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vrk::note_document {

constexpr int kRows = 10;
constexpr int kRowCells = 20;
constexpr int kMaxSlots = 64;         // glyph slots the readers' page storage holds
constexpr int kMaxGlyphCode = 127;    // the readers form code x 256 in 16 bits
constexpr int kMaxBand = 6;           // bands above 6 fall outside the text ramps
constexpr int kRecordOverhead = 201;  // L byte + 200 cells
constexpr int kBlankCell = 1;         // slot 1 of every page holds the blank glyph
constexpr int kMenuSection = 0;

// Where the document's parts must lie and how big they are. The readers fix
// these figures; tests use smaller shapes.
struct SectionShape {
  int number = 0;           // 1..5 (0 is the menu page)
  std::string name;         // for messages
  int page_count = 0;       // pages the section must have
  int slot_budget = -1;     // glyph slots its pages must add up to; -1: no budget
  long first_position = 0;  // 1-based position of its first record
};

struct DocumentShape {
  int menu_slots = 0;                          // L of the menu record at position 1
  std::array<uint8_t, kRows> menu_bands{};     // the menu's fixed row colours
  std::vector<SectionShape> sections_in_file;  // after the menu, in file order
};

// The shape both readers are built for: the menu (L = 36), then sections 1, 2,
// 4, 3, 5 at 238, 1878, 17134, 115333, 172259.
const DocumentShape& reader_shape();

// One source file as read from disk; `section` 0 is the menu page.
struct SourceFile {
  std::string path;
  int section = 0;
  std::string text;
};

struct SourceRow {
  int line = 0;
  int band = 0;
  std::string text;  // trailing spaces removed
};

struct SourcePage {
  int line = 0;  // of its "===" line
  std::string title;
  std::vector<SourceRow> rows;
};

struct SourceSection {
  int section = 0;
  std::string path;
  std::vector<SourcePage> pages;
};

// The font code of a character, or -1 when the font has no glyph for it:
// space, letters, digits and 32 punctuation marks (codes 0..94), and the
// font's 32 decorative symbols, written as the Unicode characters they show
// (U+2665 heart is 95 ... U+2739 twelve-pointed star is 126).
int glyph_code(char32_t character);
// The character a font code stands for, or 0 for codes without one.
char glyph_character(int code);

// Reads a source file into pages; messages for every line that breaks the
// format or a limit go to `errors` ("path:line: section 2 (History), page 4,
// row 3: ..."). Rows that break a limit are kept, so later checks still run.
SourceSection parse_source(const SourceFile& source, const DocumentShape& shape, std::vector<std::string>& errors);

// A page as a record: slot codes (slot 1 is the blank glyph) and 200 cells.
struct EncodedPage {
  std::array<uint8_t, kMaxGlyphCode + 1> slot_codes{};  // slots 1..used_slots; padding adds code-0 slots
  std::array<uint8_t, kRows * kRowCells> cells{};
  std::array<uint8_t, kRows> bands{};
  int used_slots = 0;  // 1 + distinct characters
};

// Encodes a page (no padding); characters the font lacks are drawn blank.
// Rows are UTF-8: a symbol takes one cell.
EncodedPage encode_page(const SourcePage& page);

// Words of a page: runs of non-blank characters holding a letter or digit.
int count_words(const SourcePage& page);

struct SectionFigures {
  int section = 0;
  std::string name;
  int pages = 0;
  int words = 0;
  int slots_needed = 0;
  int pad_slots = 0;
};

struct CompiledDocument {
  std::vector<uint8_t> document;        // vrknote.dat
  std::vector<uint8_t> colours;         // tcolours.dat
  std::vector<SectionFigures> figures;  // menu first, then sections 1..5
};

// Compiles the sources (one per section 0..5 of `shape`) into the two files.
// Returns false with the reasons in `errors` when any limit is broken, a
// section is missing or incomplete, or a section is over its slot budget.
bool compile_document(const std::vector<SourceFile>& sources, const DocumentShape& shape, CompiledDocument& compiled,
                      std::vector<std::string>& errors);

// The same from sections parse_source has read, keyed by section number (a
// caller that reads a source again need not read the others again). `errors`
// holds what the reading reported: any message in it makes the compile fail.
bool compile_sections(const std::map<int, SourceSection>& sections, const DocumentShape& shape,
                      CompiledDocument& compiled, std::vector<std::string>& errors);

// Spreads `pad` extra slots over pages of the given slot counts: each extra
// slot goes to the page with the fewest slots (the first such page on a tie),
// so the pages' loading times even out. Returns false when the pages cannot
// take them all within kMaxSlots.
bool spread_padding(const std::vector<int>& used, int pad, std::vector<int>& padded);

// Reads the source files of a folder: for section n the one file named
// "n-*.txt" (compile_document reports the sections that have none).
std::vector<SourceFile> read_source_folder(const std::string& folder, const DocumentShape& shape,
                                           std::vector<std::string>& errors);

// --- what the reader shows ------------------------------------------------

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;

// 256 glyphs of 16x16 one-byte pixels, code g's at g * 256 (fonts16a.fnt).
struct Font {
  std::vector<uint8_t> pixels;
  bool from_font_file = false;
};

// Loads fonts16a.fnt; when it cannot be read, falls back to the display
// adapter's 8x16 characters, widened to 16x16 in the brightest level.
Font load_font(const std::string& path);

// The reader's palette: the seven band ramps, the bar's red-to-yellow ramp and
// entry 220 over the display's default palette, 6-bit components.
std::array<uint8_t, 768> reader_palette();

// The screen of the reader at rest with `page` shown: the ten rows in their
// bands at x = 0, the frame with the bar at the page's share of the section,
// and the two number boxes (page_number of page_count). A page_count of 0
// draws the menu as vrknote shows it: no bar and no boxes.
std::vector<uint8_t> render_page_screen(const EncodedPage& page, const Font& font, int page_number, int page_count);

}  // namespace vrk::note_document
