// Compiles the glyph source (data/font/fonts16a.txt) into fonts16a.fnt: 256
// glyphs of 16x16 one-byte pixels, glyph g at offset 256 g, rows top to bottom,
// each row left to right.
//
// Source: lines starting with '#' and blank lines between blocks are comments.
// A block is a line "glyph CODE NAME..." followed by 16 rows of 16 level
// characters: '.' or '0' for 0, '1'..'9' and 'A'..'F' (or 'a'..'f') for 1..15.
// Codes not given stay blank. Limits checked: codes 0..126 (the demo's reader
// computes positions in 16 bits and reaches no glyph above 126), each code
// once, levels at most 15 (the show's palettes and the melt assume it).
//
// Usage: make_font SOURCE OUTPUT
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/common/source_file.hpp"

namespace {

constexpr int kGlyphs = 256;
constexpr int kSize = 16;
constexpr int kLastCode = 126;

int level_of(char c) {
  if (c == '.') return 0;
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  vrk::tools::SourceFile source(argc, argv, "usage: make_font SOURCE OUTPUT");
  std::vector<unsigned char> font(kGlyphs * kSize * kSize, 0);
  std::vector<bool> seen(kGlyphs, false);
  std::string text;
  while (source.next_line(text)) {
    const int line = source.line();
    if (text.empty() || text[0] == '#') continue;
    if (text.rfind("glyph ", 0) != 0) source.refuse(line, "expected \"glyph CODE NAME\", found \"" + text + "\"");
    char* end = nullptr;
    const long code = std::strtol(text.c_str() + 6, &end, 10);
    if (end == text.c_str() + 6 || (*end != '\0' && *end != ' ')) source.refuse(line, "glyph code is not a number");
    if (code < 0 || code > kLastCode)
      source.refuse(line, "glyph code " + std::to_string(code) + " is outside 0..126, the codes the demo can reach");
    if (seen[static_cast<size_t>(code)]) source.refuse(line, "glyph " + std::to_string(code) + " is given twice");
    seen[static_cast<size_t>(code)] = true;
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
        font[static_cast<size_t>(code * kSize * kSize + row * kSize + column)] = static_cast<unsigned char>(level);
      }
    }
  }
  return source.write_output(font);
}
