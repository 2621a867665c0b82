// Renders review pictures of the built data files, read through the programs'
// own readers, so that a person can judge the data without running the show:
//   font.png      glyphs 0..127 on a 16 x 8 sheet, level 15 white
//   title.png     record 1's title rows where the title intro leaves them
//   pages.png     the eight zooming pages at natural size, in the show's greys
//   nocturna.png  nocturna.spr tiled 2 x 2 in nocturna.pal, with the palette
//   zandrel.png   zandrel0.spr tiled 2 x 2 in zandrel.pal (transparent pixels
//                 0 and 1 as a grey check), with entries 2..63 of the palette
// Every picture is scaled 2x.
//
// Usage: preview_data DATA_DIR OUTPUT_DIR
#include <cstdio>
#include <string>

#include "common/formats.hpp"
#include "common/machine.hpp"
#include "host/present.hpp"

namespace {

using namespace vrk;

// A host for a machine that is only used to read files and hold a palette.
class StillHost : public Host {
 public:
  void attach(const Screen&, KeyQueue&) override {}
  void wait_retrace() override {}
  void poll_keys() override {}
  void wait_key() override { throw ProgramEnd{1}; }
  int64_t clock_hundredths() override { return 0; }
  int run_program(const std::string&) override { return 1; }
};

uint32_t grey(int level8) { return static_cast<uint32_t>(level8 * 0x010101); }

uint32_t dac_colour(const Machine& pc, int entry) {
  const uint8_t* c = pc.dac() + entry * 3;
  return (uint32_t{dac_to_8bit(c[0])} << 16) | (uint32_t{dac_to_8bit(c[1])} << 8) | dac_to_8bit(c[2]);
}

RgbImage blank(int width, int height, uint32_t colour) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width * height), colour);
  return image;
}

void put(RgbImage& image, int x, int y, uint32_t colour) {
  if (x >= 0 && y >= 0 && x < image.width && y < image.height)
    image.pixels[static_cast<size_t>(y * image.width + x)] = colour;
}

bool save(const std::string& directory, const std::string& name, const RgbImage& image) {
  RgbImage scaled;
  scale_nearest(image, image.width * 2, image.height * 2, scaled);
  if (!write_png(directory + "/" + name, scaled)) {
    std::fprintf(stderr, "preview_data: cannot write %s/%s\n", directory.c_str(), name.c_str());
    return false;
  }
  return true;
}

RgbImage font_sheet(Machine& pc) {
  pc.open_data_file("fonts16a.fnt");
  RgbImage image = blank(16 * 17 + 1, 8 * 17 + 1, grey(40));
  for (int code = 0; code < 128; ++code)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        put(image, 1 + (code % 16) * 17 + x, 1 + (code / 16) * 17 + y,
            grey(pc.read_byte_at(code * 256 + y * 16 + x + 1) * 17));
  pc.close_data_file();
  return image;
}

// The title rows as the title intro leaves them: dark lettering (entries 1..16,
// grey 67 - 4i) on the white background, each piece at its stopping place.
RgbImage title_picture(Machine& pc) {
  GlyphStore glyph_store;
  PageLayout page_layout;
  load_text_page(pc, glyph_store, page_layout, 1);
  RgbImage image = blank(320, 200, grey(255));
  struct Piece {
    int x, y, row, first, last;
  };
  const Piece pieces[] = {{0, 16, 1, 1, 7},  {112, 16, 1, 8, 11}, {184, 16, 1, 12, 12}, {208, 16, 1, 13, 17},
                          {0, 32, 2, 1, 6},  {112, 32, 2, 7, 17}, {0, 147, 3, 1, 8},    {128, 147, 3, 9, 15},
                          {0, 163, 4, 1, 7}, {113, 163, 4, 8, 8}, {128, 163, 4, 9, 14}, {224, 163, 4, 15, 20}};
  for (const Piece& piece : pieces)
    for (int cell = piece.first; cell <= piece.last; ++cell) {
      const int slot = page_layout(piece.row, cell);
      for (int v = 1; v <= 16; ++v)
        for (int u = 1; u <= 16; ++u) {
          const int level = glyph_store(slot, u, v);
          put(image, piece.x + 16 * (cell - piece.first) + u, piece.y + v - 1,
              level == 0 ? grey(255) : grey(dac_to_8bit(67 - 4 * level)));
        }
    }
  // The four lines of the title picture, for orientation.
  for (int x = 0; x < 320; ++x)
    for (int y : {12, 52, 142, 182}) put(image, x, y, grey(dac_to_8bit(67 - 4 * 15)));
  return image;
}

// The eight zooming pages at divisor 1: buffer rows 0..48 of each page's band.
RgbImage zooming_pages(Machine& pc) {
  const int records[8] = {1, 1, 2, 2, 2, 3, 3, 3};
  const int first_rows[8] = {4, 7, 0, 3, 6, 0, 3, 6};
  uint32_t colours[17];
  for (int i = 0; i <= 16; ++i) colours[i] = grey(dac_to_8bit(vrk::round16((i - 16) * 4.2) & 63));
  colours[0] = 0;
  RgbImage image = blank(320, 8 * 52, grey(90));
  GlyphStore glyph_store;
  PageLayout page_layout;
  for (int page = 0; page < 8; ++page) {
    load_text_page(pc, glyph_store, page_layout, records[page]);
    WorkBuffer work_buffer;
    for (int band = 0; band < 3; ++band)
      render_layout_row(glyph_store, page_layout, work_buffer, first_rows[page] + band + 1, band);
    for (int y = 0; y <= 48; ++y)
      for (int x = 0; x < 320; ++x) {
        const int value = work_buffer[320 * y + x];
        put(image, x, page * 52 + 1 + y, value >= 0 && value <= 16 ? colours[value] : 0xFF00FF);
      }
  }
  return image;
}

// A picture tiled 2 x 2 above a strip of its palette (entries first..last).
RgbImage tiled_picture(Machine& pc, const std::string& palette, const std::string& sprite, int columns, int rows,
                       int first_entry, bool transparent_0_and_1) {
  load_palette_file(pc, palette);
  SpriteImage image_table(columns, rows);
  load_sprite_file(pc, image_table, sprite);
  const int strip = 16;
  RgbImage image = blank(2 * columns, 2 * rows + strip, 0);
  for (int y = 0; y < 2 * rows; ++y)
    for (int x = 0; x < 2 * columns; ++x) {
      const int pixel = image_table(x % columns + 1, y % rows + 1);
      const bool check = ((x / 4) + (y / 4)) % 2 == 0;
      put(image, x, y, transparent_0_and_1 && pixel <= 1 ? grey(check ? 70 : 100) : dac_colour(pc, pixel & 0xFF));
    }
  const int entries = 256 - first_entry;
  const int shown = transparent_0_and_1 ? 62 : entries;
  for (int x = 0; x < image.width; ++x)
    for (int y = 0; y < strip; ++y) put(image, x, 2 * rows + y, dac_colour(pc, first_entry + x * shown / image.width));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: preview_data DATA_DIR OUTPUT_DIR\n");
    return 2;
  }
  StillHost host;
  Machine pc(host, "preview_data", argv[1]);
  const std::string out = argv[2];
  try {
    bool ok = save(out, "font.png", font_sheet(pc));
    ok = save(out, "title.png", title_picture(pc)) && ok;
    ok = save(out, "pages.png", zooming_pages(pc)) && ok;
    ok = save(out, "nocturna.png", tiled_picture(pc, "nocturna.pal", "nocturna.spr", 160, 200, 0, false)) && ok;
    ok = save(out, "zandrel.png", tiled_picture(pc, "zandrel.pal", "zandrel0.spr", 80, 100, 2, true)) && ok;
    return ok ? 0 : 1;
  } catch (const FatalError& error) {
    std::fprintf(stderr, "preview_data: %s\n", error.message.c_str());
    return 1;
  }
}
