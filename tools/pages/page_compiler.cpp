/*
 * Turns a text-page source into the text-page file in two passes. The line loop builds one Record
 * per "record N" line. Each distinct glyph code gets a slot the first time it appears (code_for,
 * then slot_for), and the grid stores slot numbers. After the loop the records are laid end to end
 * as L, the L codes and the 200 grid bytes, with the running size checked against the 16-bit
 * position limit. Every problem goes through source.refuse with the line it concerns.
 */
#include "tools/pages/page_compiler.hpp"

#include <cstdlib>
#include <string>

#include "tools/common/charset.hpp"

namespace vrk::tools {

namespace {

constexpr int kRows = 10;
constexpr int kCells = 20;
constexpr int kMaxSlots = 64;
constexpr long kLastPosition = 32767;

struct Record {
  int line = 0;            // where "record N" stands
  std::vector<int> codes;  // slot s at index s - 1
  std::vector<unsigned char> grid;
};

// Returns the 1-based slot of code, appending it as the next slot when the record lacks it, so
// slots follow first-appearance order; a 65th distinct code is refused.
int slot_for(const SourceFile& source, Record& record, int code) {
  for (size_t s = 0; s < record.codes.size(); ++s)
    if (record.codes[s] == code) return static_cast<int>(s) + 1;
  record.codes.push_back(code);
  if (record.codes.size() > kMaxSlots)
    source.refuse(source.line(), "record needs more than 64 different glyphs (glyph_store has 64 slots)");
  return static_cast<int>(record.codes.size());
}

int code_for(const SourceFile& source, char32_t character, int column) {
  const int code = glyph_code_of(character);
  if (code < 1 || code > 126)
    source.refuse(source.line(),
                  "cell " + std::to_string(column) + ": '" + to_utf8(character) + "' has no glyph in the font");
  return code;
}

}  // namespace

std::vector<unsigned char> compile_text_pages(SourceFile& source) {
  std::vector<Record> records;
  std::string text;
  // Starting at kRows lets the first "record" line pass the short-record check.
  int rows_read = kRows;
  while (source.next_line(text)) {
    const int line = source.line();
    if (text.empty() || text[0] == '#') continue;
    std::u32string characters;
    if (!from_utf8(text, characters)) source.refuse(line, "not UTF-8 text");
    if (text.rfind("record ", 0) == 0) {
      if (rows_read < kRows)
        source.refuse(line, "record " + std::to_string(records.size()) + " has only " + std::to_string(rows_read) +
                                " rows, needs 10");
      const long number = std::strtol(text.c_str() + 7, nullptr, 10);
      if (number != static_cast<long>(records.size()) + 1)
        source.refuse(line, "expected record " + std::to_string(records.size() + 1));
      records.push_back(Record{line, {}, {}});
      rows_read = 0;
    } else if (text.rfind("first ", 0) == 0) {
      if (records.empty() || rows_read != 0 || !records.back().codes.empty())
        source.refuse(line, "\"first\" belongs right after \"record N\"");
      // "first " is six characters, so the line must count exactly seven with the glyph at index
      // 6; the earlier check that no codes exist yet puts it in slot 1.
      if (characters.size() != 7) source.refuse(line, "\"first\" takes one character");
      slot_for(source, records.back(), code_for(source, characters[6], 0));
    } else if (text[0] == '|') {
      if (records.empty() || rows_read == kRows) source.refuse(line, "grid row outside a record (10 rows each)");
      // Cells are counted in decoded characters, so a multi-byte symbol fills one cell; index 21
      // must be the closing bar.
      if (characters.size() < kCells + 2 || characters[kCells + 1] != U'|')
        source.refuse(line, "row must be \"|\" + 20 cells + \"|\"");
      Record& record = records.back();
      for (int i = 1; i <= kCells; ++i) {
        const char32_t c = characters[static_cast<size_t>(i)];
        record.grid.push_back(c == U' ' ? 0
                                        : static_cast<unsigned char>(slot_for(source, record, code_for(source, c, i))));
      }
      ++rows_read;
    } else {
      source.refuse(line, "expected \"record N\", \"first C\" or a grid row \"|...|\"");
    }
  }
  if (records.empty()) source.refuse(source.line(), "no record");
  if (rows_read < kRows)
    source.refuse(source.line(), "last record has only " + std::to_string(rows_read) + " rows, needs 10");

  std::vector<unsigned char> file;
  for (const Record& record : records) {
    file.push_back(static_cast<unsigned char>(record.codes.size()));
    for (int code : record.codes) file.push_back(static_cast<unsigned char>(code));
    file.insert(file.end(), record.grid.begin(), record.grid.end());
    // Each record adds 1 + L + 200 bytes (237 for L = 36); checking after every record makes the
    // message name the first record that ends past the limit.
    if (static_cast<long>(file.size()) > kLastPosition)
      source.refuse(record.line, "record ends at position " + std::to_string(file.size()) +
                                     ", beyond 32767 (the demo's reader counts in 16 bits)");
  }
  return file;
}

}  // namespace vrk::tools
