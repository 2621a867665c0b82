// The readers of the shared data files. Each reads its file byte by byte
// through the data-file service, in the order and at the positions the PC
// program used, so that a short or missing file reads as zeros exactly as it
// did there.
//
// A file that breaks a limit never makes a reader write outside its tables:
// - load_text_page refuses the file (FatalError naming the file and the limit)
//   before it writes anything, because a page that names slots beyond
//   glyph_store or glyphs beyond the 16-bit reach has no meaning to show;
// - load_palette_file and load_sprite_file read as far as the file goes: a
//   palette always has 768 positions to read, and a sprite is clipped to the
//   array its scene created and to the pixels the 16-bit positions reach;
// - load_digit_glyphs reads fixed positions and has nothing to refuse.
#include "common/formats.hpp"

#include <algorithm>
#include <string>

namespace vrk {

namespace {

constexpr const char* kTextPageFile = "mrvtext1.dat";
constexpr const char* kFontFile = "fonts16a.fnt";
constexpr int kRecordGridBytes = kLayoutRows * kLayoutCells;  // 200
// The demo computes file positions in 16-bit signed arithmetic.
constexpr long kLastReachablePosition = 32767;
// Code 126's last byte is position 126 * 256 + 256 = 32512; code 127's would be 32768.
constexpr int kLastReachableGlyphCode = 126;
// The n-th sprite pixel is at position n + 2, so pixel 32765 is the last one reached.
constexpr long kLastReachableSpritePixel = kLastReachablePosition - 2;

[[noreturn]] void refuse_text_page(int record, const std::string& what) {
  throw FatalError{std::string(kTextPageFile) + ": record " + std::to_string(record) + " " + what};
}

// Checks every limit of record `record` before anything is written, so that a
// refused file leaves glyph_store and page_layout as they were.
void check_text_page(const Machine& pc, int record) {
  long position = 1;
  for (int j = 1; j <= record; ++j) {
    if (position > kLastReachablePosition)
      refuse_text_page(j, "starts at position " + std::to_string(position) + ", beyond 32767");
    if (j < record) position += pc.read_byte_at(position) + 1 + kRecordGridBytes;
  }
  const int slots = pc.read_byte_at(position);
  if (slots > kGlyphSlots)
    refuse_text_page(record, "has " + std::to_string(slots) + " glyph slots, more than the 64 of glyph_store");
  const long last = position + slots + kRecordGridBytes;
  if (last > kLastReachablePosition)
    refuse_text_page(record, "ends at position " + std::to_string(last) + ", beyond 32767");
  for (int s = 1; s <= slots; ++s) {
    const int code = pc.read_byte_at(position + s);
    if (code > kLastReachableGlyphCode)
      refuse_text_page(record, "slot " + std::to_string(s) + " names glyph " + std::to_string(code) +
                                   ", beyond the last reachable glyph 126");
  }
  for (int n = 0; n < kRecordGridBytes; ++n) {
    const int value = pc.read_byte_at(position + slots + 1 + n);
    if (value > slots)
      refuse_text_page(record, "row " + std::to_string(n / kLayoutCells + 1) + " cell " +
                                   std::to_string(n % kLayoutCells + 1) + " shows slot " + std::to_string(value) +
                                   ", beyond its " + std::to_string(slots) + " slots");
  }
}

}  // namespace

void load_text_page(Machine& pc, GlyphStore& glyph_store, PageLayout& page_layout, int record) {
  pc.open_data_file(kTextPageFile);
  check_text_page(pc, record);
  long position = 1;
  for (int j = 2; j <= record; ++j) position += pc.read_byte_at(position) + 1 + kRecordGridBytes;
  const int slots = pc.read_byte_at(position);
  int codes[kGlyphSlots + 1] = {};
  for (int s = 1; s <= slots; ++s) codes[s] = pc.read_byte_at(++position);
  for (int r = 1; r <= kLayoutRows; ++r)
    for (int i = 1; i <= kLayoutCells; ++i) page_layout(r, i) = static_cast<int16_t>(pc.read_byte_at(++position));
  pc.close_data_file();

  pc.open_data_file(kFontFile);
  for (int s = 1; s <= slots; ++s) {
    int n = 0;
    for (int y = 1; y <= kGlyphSize; ++y)
      for (int x = 1; x <= kGlyphSize; ++x)
        glyph_store(s, x, y) = static_cast<int16_t>(pc.read_byte_at(codes[s] * 256L + ++n));
  }
  pc.close_data_file();
}

void render_layout_row(const GlyphStore& glyph_store, const PageLayout& page_layout, WorkBuffer& work_buffer, int row,
                       int band) {
  for (int i = 1; i <= kLayoutCells; ++i) {
    int slot = page_layout(row, i);
    // load_text_page never leaves such a value; a layout filled by other means
    // shows a blank cell rather than reading beyond glyph_store.
    if (slot < 0 || slot > kGlyphSlots) slot = 0;
    for (int j = 1; j <= kGlyphSize; ++j)
      for (int k = 1; k <= kGlyphSize; ++k)
        work_buffer[640 + 5120 * band + 320 * (j - 1) + 16 * (i - 1) + k] = glyph_store(slot, k, j);
  }
}

void load_digit_glyphs(Machine& pc, DigitGlyphs& digit_glyphs) {
  pc.open_data_file(kFontFile);
  for (int d = 0; d <= 9; ++d) {
    const long code = d == 0 ? 62 : 52 + d;
    for (int r = 1; r <= kGlyphSize; ++r)
      for (int x = 1; x <= kGlyphSize; ++x)
        digit_glyphs[256 * d + (r - 1) * 16 + (x - 1)] =
            static_cast<int16_t>(pc.read_byte_at(code * 256 + (r - 1) * 16 + x));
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
  // Components above 63 go to the DAC unchanged; it keeps their low 6 bits.
  for (int i = 0; i < 256; ++i) pc.set_dac_entry(i, red[i], green[i], blue[i]);
}

void load_sprite_file(Machine& pc, SpriteImage& sprite_image, const std::string& name) {
  pc.open_data_file(name);
  const int width = pc.read_byte_at(1);
  const int height = pc.read_byte_at(2);
  // Pixels beyond the array the scene created are skipped: only its columns
  // and rows are visited. Pixel (x, y) is the file's (y - 1) * width + x-th.
  const int rows = std::min(height, sprite_image.last_row());
  const int columns = std::min(width, sprite_image.last_column());
  for (int y = 1; y <= rows; ++y) {
    for (int x = 1; x <= columns; ++x) {
      const long n = static_cast<long>(y - 1) * width + x;
      // Beyond position 32767 the 16-bit position would wrap: the image ends there.
      if (n > kLastReachableSpritePixel) {
        pc.close_data_file();
        return;
      }
      sprite_image(x, y) = static_cast<int16_t>(pc.read_byte_at(n + 2));
    }
  }
  pc.close_data_file();
}

}  // namespace vrk
