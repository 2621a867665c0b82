// contact_sheet: lays pictures dumped by a headless run (--dump) out on one
// sheet, each at 4:3 (nearest neighbour) above its label, lettered in the
// display adapter's 8x16 characters. scripts/contact-sheet picks a moment
// of every part of the show and calls it.
//
// Usage: contact_sheet OUTPUT.png COLUMNS LABEL=PICTURE.png ...
// Reads only the PNGs the hosts write (8-bit RGB, no filters).
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/text_glyphs.hpp"
#include "host/present.hpp"

namespace {

// These are sheet pixels. The 24-pixel label band holds one 16-pixel text row with 4 pixels above
// and below.
constexpr int kTileWidth = 320;
constexpr int kTileHeight = 240;
constexpr int kLabelHeight = 24;
constexpr int kGap = 8;
// Colours are stored as 0xRRGGBB, the same packing read_png produces.
constexpr uint32_t kBackground = 0x202020;
constexpr uint32_t kInk = 0xE0E0E0;

// Reads big-endian, as PNG stores every integer.
uint32_t read_u32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Reads a PNG as written by write_png; false for anything else.
bool read_png(const std::string& path, vrk::RgbImage& image) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Checks the eight-byte PNG signature; an unreadable path yields an empty vector and fails here
  // too.
  if (file.size() < 8 || std::memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8) != 0) return false;
  std::vector<uint8_t> packed;
  size_t at = 8;
  int width = 0, height = 0;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence 12 bytes beside
  // the data. The CRC is not read, and types other than IHDR and IDAT are skipped.
  while (at + 12 <= file.size()) {
    const uint32_t length = read_u32(&file[at]);
    if (at + 12 + length > file.size()) return false;
    const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
    const uint8_t* data = &file[at + 8];
    if (type == "IHDR") {
      width = static_cast<int>(read_u32(data));
      height = static_cast<int>(read_u32(data + 4));
      // Bytes 8, 9 and 12 of IHDR are the bit depth, colour type and interlace method.
      if (data[8] != 8 || data[9] != 2 || data[12] != 0) return false;  // 8-bit RGB, not interlaced
    } else if (type == "IDAT") {
      // Image data may be split over several IDAT chunks, which together form one zlib stream.
      packed.insert(packed.end(), data, data + length);
    }
    at += 12 + length;
  }
  // This also fails when no IHDR was seen, since width and height stay 0; the 4096 cap bounds the
  // buffer allocated below.
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return false;
  // Each row is one filter-type byte followed by width*3 RGB bytes, so a 320-wide picture has 961
  // bytes a row.
  const size_t stride = static_cast<size_t>(width) * 3 + 1;
  std::vector<uint8_t> raw(stride * static_cast<size_t>(height));
  uLongf raw_size = static_cast<uLongf>(raw.size());
  // The inflated data must fill the buffer exactly; a stream of another size means the header and
  // data disagree.
  if (uncompress(raw.data(), &raw_size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      raw_size != raw.size())
    return false;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = &raw[static_cast<size_t>(y) * stride];
    if (row[0] != 0) return false;  // only the "none" filter
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + 1 + x * 3;
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
  }
  return true;
}

void draw_text(vrk::RgbImage& sheet, int left, int top, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // kGlyphs8x16 holds 16 bytes per character code, one byte per row, with the leftmost pixel in
    // bit 7.
    const uint8_t* glyph = &vrk::kGlyphs8x16[static_cast<unsigned char>(text[i]) * 16];
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int px = left + static_cast<int>(i) * 8 + x, py = top + y;
        // Only set bits are inked, so the background shows between strokes. Clipping happens only
        // at the sheet's right and bottom edges, not at the tile's.
        if (((glyph[y] >> (7 - x)) & 1) && px < sheet.width && py < sheet.height)
          sheet.pixels[static_cast<size_t>(py) * static_cast<size_t>(sheet.width) + static_cast<size_t>(px)] = kInk;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: contact_sheet OUTPUT.png COLUMNS LABEL=PICTURE.png ...\n");
    return 2;
  }
  // atoi gives 0 for text that is not a number, which the check below refuses.
  const int columns = std::atoi(argv[2]);
  const int count = argc - 3;
  if (columns < 1) {
    std::fprintf(stderr, "contact_sheet: COLUMNS must be at least 1\n");
    return 2;
  }
  // Rounds up, so 7 pictures in 3 columns take 3 rows.
  const int rows = (count + columns - 1) / columns;
  vrk::RgbImage sheet;
  // With 3 columns and 3 rows the sheet is 8 + 3*328 = 992 wide and 8 + 3*272 = 824 high.
  sheet.width = kGap + columns * (kTileWidth + kGap);
  sheet.height = kGap + rows * (kTileHeight + kLabelHeight + kGap);
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height), kBackground);
  for (int i = 0; i < count; ++i) {
    const std::string item = argv[3 + i];
    // Splits at the first '=', so a label cannot contain '=' but a picture path can.
    const size_t equals = item.find('=');
    if (equals == std::string::npos) {
      std::fprintf(stderr, "contact_sheet: \"%s\" is not LABEL=PICTURE.png\n", item.c_str());
      return 2;
    }
    vrk::RgbImage picture, tile;
    if (!read_png(item.substr(equals + 1), picture)) {
      std::fprintf(stderr, "contact_sheet: cannot read %s\n", item.substr(equals + 1).c_str());
      return 1;
    }
    vrk::scale_nearest(picture, kTileWidth, kTileHeight, tile);
    // With 3 columns, picture 4 sits in column 1, row 1: left 8 + 328 = 336, top 8 + 272 = 280.
    const int left = kGap + (i % columns) * (kTileWidth + kGap);
    const int top = kGap + (i / columns) * (kTileHeight + kLabelHeight + kGap);
    for (int y = 0; y < kTileHeight; ++y)
      std::memcpy(&sheet.pixels[static_cast<size_t>(top + y) * static_cast<size_t>(sheet.width) + left],
                  &tile.pixels[static_cast<size_t>(y) * kTileWidth], kTileWidth * sizeof(uint32_t));
    // Centres the 16-pixel text in the 24-pixel band, 4 pixels below the tile.
    draw_text(sheet, left, top + kTileHeight + (kLabelHeight - 16) / 2, item.substr(0, equals));
  }
  if (!vrk::write_png(argv[1], sheet)) {
    std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
