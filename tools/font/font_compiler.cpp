/*
 * Fills a zeroed buffer of 256 glyphs of 16x16 level bytes, block by block, marking each code seen
 * so duplicates are refused. Every refusal throws through SourceFile::refuse, so no partial font
 * is returned. Codes never given, and all above 126, stay zero.
 */
#include "tools/font/font_compiler.hpp"

#include <cstdlib>
#include <string>

namespace {

constexpr int kGlyphs = 256;
constexpr int kSize = 16;
constexpr int kLastCode = 126;

int level_of(char c) {
  // '.' and '0' both mean level 0.
  if (c == '.') return 0;
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

namespace vrk::tools {

std::vector<unsigned char> compile_font(SourceFile& source) {
  std::vector<unsigned char> font(kGlyphs * kSize * kSize, 0);
  std::vector<bool> seen(kGlyphs, false);
  std::string text;
  while (source.next_line(text)) {
    const int line = source.line();
    if (text.empty() || text[0] == '#') continue;
    if (text.rfind("glyph ", 0) != 0) source.refuse(line, "expected \"glyph CODE NAME\", found \"" + text + "\"");
    char* end = nullptr;
    // Parses from just after "glyph "; the number must be followed by a space or the line's end,
    // so "glyph 12x" is refused.
    const long code = std::strtol(text.c_str() + 6, &end, 10);
    if (end == text.c_str() + 6 || (*end != '\0' && *end != ' ')) source.refuse(line, "glyph code is not a number");
    // This range check comes first, so a negative or large code never indexes `seen`.
    if (code < 0 || code > kLastCode)
      source.refuse(line, "glyph code " + std::to_string(code) + " is outside 0..126, the codes the demo can reach");
    if (seen[static_cast<size_t>(code)]) source.refuse(line, "glyph " + std::to_string(code) + " is given twice");
    seen[static_cast<size_t>(code)] = true;
    // The 16 rows are read without skipping, so a comment or blank line inside a block counts as a
    // row.
    for (int row = 0; row < kSize; ++row) {
      if (!source.next_line(text))
        source.refuse(source.line() + 1,
                      "glyph " + std::to_string(code) + " ends after " + std::to_string(row) + " rows, needs 16");
      if (text.size() != kSize)
        source.refuse(source.line(), "row has " + std::to_string(text.size()) + " pixels, needs 16");
      for (int column = 0; column < kSize; ++column) {
        const int level = level_of(text[static_cast<size_t>(column)]);
        if (level < 0)
          source.refuse(source.line(), std::string("pixel ") + std::to_string(column + 1) + " is '" +
                                           text[static_cast<size_t>(column)] +
                                           "', not a level 0..15 ('.', 1..9, A..F)");
        // The offset is code*256 + row*16 + column, so code 65, row 2, column 3 lands at 16675.
        font[static_cast<size_t>(code * kSize * kSize + row * kSize + column)] = static_cast<unsigned char>(level);
      }
    }
  }
  return font;
}

}  // namespace vrk::tools
