#include "common/formats.hpp"

namespace vrk {

void load_text_page(Machine& pc, GlyphStore& glyph_store, PageLayout& page_layout, int record) {
  pc.open_data_file("mrvtext1.dat");
  long position = 1;
  for (int j = 2; j <= record; ++j) position += pc.read_byte_at(position) + 201;
  const int slots = pc.read_byte_at(position);
  int codes[256] = {};
  for (int s = 1; s <= slots; ++s) codes[s] = pc.read_byte_at(++position);
  for (int r = 1; r <= kLayoutRows; ++r)
    for (int i = 1; i <= kLayoutCells; ++i) page_layout(r, i) = static_cast<int16_t>(pc.read_byte_at(++position));
  pc.close_data_file();
  pc.open_data_file("fonts16a.fnt");
  for (int s = 1; s <= slots && s <= kGlyphSlots; ++s) {
    int n = 0;
    for (int y = 1; y <= kGlyphSize; ++y)
      for (int x = 1; x <= kGlyphSize; ++x) glyph_store(s, x, y) = static_cast<int16_t>(pc.read_byte_at(codes[s] * 256L + ++n));
  }
  pc.close_data_file();
}

void render_layout_row(const GlyphStore& glyph_store, const PageLayout& page_layout, WorkBuffer& work_buffer,
                       int row, int band) {
  for (int i = 1; i <= kLayoutCells; ++i) {
    const int slot = page_layout(row, i);
    for (int j = 1; j <= kGlyphSize; ++j)
      for (int k = 1; k <= kGlyphSize; ++k)
        work_buffer[640 + 5120 * band + 320 * (j - 1) + 16 * (i - 1) + k] = glyph_store(slot, k, j);
  }
}

void load_digit_glyphs(Machine& pc, DigitGlyphs& digit_glyphs) {
  pc.open_data_file("fonts16a.fnt");
  for (int d = 0; d <= 9; ++d) {
    const long code = d == 0 ? 62 : 52 + d;
    for (int r = 1; r <= kGlyphSize; ++r)
      for (int x = 1; x <= kGlyphSize; ++x)
        digit_glyphs[256 * d + (r - 1) * 16 + (x - 1)] = static_cast<int16_t>(pc.read_byte_at(code * 256 + (r - 1) * 16 + x));
  }
  pc.close_data_file();
}

void load_palette_file(Machine& pc, const std::string& name) {
  int red[256], green[256], blue[256];
  pc.open_data_file(name);
  long position = 0;
  for (int i = 0; i < 256; ++i) {
    red[i] = pc.read_byte_at(position + 1);
    green[i] = pc.read_byte_at(position + 2);
    blue[i] = pc.read_byte_at(position + 3);
    position += 3;
  }
  pc.close_data_file();
  for (int i = 0; i < 256; ++i) pc.set_dac_entry(i, red[i], green[i], blue[i]);
}

void load_sprite_file(Machine& pc, SpriteImage& sprite_image, const std::string& name) {
  pc.open_data_file(name);
  const int width = pc.read_byte_at(1);
  const int height = pc.read_byte_at(2);
  long n = 0;
  for (int y = 1; y <= height; ++y) {
    for (int x = 1; x <= width; ++x) {
      ++n;
      if (x <= sprite_image.last_column() && y <= sprite_image.last_row())
        sprite_image(x, y) = static_cast<int16_t>(pc.read_byte_at(n + 2));
    }
  }
  pc.close_data_file();
}

}  // namespace vrk
