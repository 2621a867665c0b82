// Fuzzes load_text_page and render_layout_row with any text-page file: the
// first byte picks the record (1..8) and the row drawn, the rest is
// mrvtext1.dat. The font holds glyphs 0..7 with levels up to 255 (the glyphs
// above read as zeros, and a small file keeps each run fast). The checked
// tables abort on any index outside glyph_store, page_layout or work_buffer.
#include "common/formats.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vrk;
  if (size < 1) return 0;
  fuzz::FuzzMachine& m = fuzz::machine();
  static bool font_written = false;
  if (!font_written) {
    static uint8_t font[8 * 256];
    for (size_t i = 0; i < sizeof font; ++i) font[i] = static_cast<uint8_t>(i * 7 + i / 256);
    m.write("fonts16a.fnt", font, sizeof font);
    font_written = true;
  }
  m.write("mrvtext1.dat", data + 1, size - 1);
  static GlyphStore glyph_store;
  static PageLayout page_layout;
  static WorkBuffer work_buffer;
  try {
    load_text_page(m.pc, glyph_store, page_layout, 1 + data[0] % 8);
  } catch (const FatalError&) {
    return 0;
  }
  // One row an input: every row takes the same path through the renderer.
  const int row = 1 + data[0] / 8 % kLayoutRows;
  render_layout_row(glyph_store, page_layout, work_buffer, row, row % 3);
  return 0;
}
