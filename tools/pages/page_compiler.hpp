// Compiles a text-page source (data/pages/mrvtext1.txt) into the text-page
// file: per record the slot count L, the glyph codes of slots 1..L, then the
// 10 x 20 grid of slot numbers row by row (0 = empty cell).
//
// Source: '#' lines and blank lines are comments. "record N" starts record N
// (numbered 1, 2, 3... in order). An optional "first C" line gives the glyph of
// slot 1 (the title intro makes its mask from slot 1). Then come 10 grid rows,
// each "|" + 20 characters + "|", as the page will look; a space is an empty
// cell, and anything after the closing "|" is a comment. The other slots are
// numbered in the order their characters first appear, row by row.
//
// Limits checked: characters the font has (codes 1..126), at most 64 slots a
// record, and every record ending within position 32767 of the file (the
// demo's reader computes positions in 16 bits).
#pragma once

#include <vector>

#include "tools/common/source_file.hpp"

namespace vrk::tools {

// The text-page file's bytes; refuses a source that breaks the format or a limit.
std::vector<unsigned char> compile_text_pages(SourceFile& source);

}  // namespace vrk::tools
