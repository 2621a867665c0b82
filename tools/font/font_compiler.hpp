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
#pragma once

#include <vector>

#include "tools/common/source_file.hpp"

namespace vrk::tools {

// The font file's bytes; refuses a source that breaks the format or a limit.
std::vector<unsigned char> compile_font(SourceFile& source);

}  // namespace vrk::tools
